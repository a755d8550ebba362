// udf_fn: a function that templates call by name.
#ifndef KORVELIN_TEMPLATE_PARSER_UDF_FN_H
#define KORVELIN_TEMPLATE_PARSER_UDF_FN_H

#include <string>
#include <vector>

namespace template_parser_ns {

// A call hands its arguments in through the `param` overload that accept_params()
// names, then calls handler(), then reads result(). The object keeps the arguments
// and the result of its last call, so calls on one object must not overlap.
// A derived class overrides the overload its arity code names; the others are the
// base versions here, which accept the call and change nothing.
class udf_fn {
public:
    // Arity codes returned by accept_params().
    enum { ONE_PARAM = 0, TWO_PARAMS = 1, THREE_PARAMS = 2, ANY_PARAMS = 3 };

    virtual void param(std::vector<std::string>& args);
    virtual void param(const std::string& a);
    virtual void param(const std::string& a, const std::string& b);
    virtual void param(const std::string& a, const std::string& b, const std::string& c);

    // 0: one argument, 1: two, 2: three, 3: any number (the vector overload).
    virtual int accept_params() = 0;
    // Computes the result from the arguments last handed in.
    virtual void handler() = 0;
    // The result of the last handler() call; valid until the next one.
    virtual const std::string& result() = 0;

    virtual ~udf_fn();
};

}  // namespace template_parser_ns

#endif
