// The standard test functions of templates: ISEMAIL, ISALPHA, ISALNUM, ISNUM, ISINT
// and ISFLOAT.
#ifndef KORVELIN_TEMPLATE_PARSER_STD_TEST_FN_H
#define KORVELIN_TEMPLATE_PARSER_STD_TEST_FN_H

#include <string>
#include <vector>

#include "udf_fn.h"

namespace template_parser_std_fn_ns {

// Form rules for one non-empty argument; bytes 0x80 to 0xFF pass none of them.
bool is_email_form(const std::string& arg);  // letters, digits, - . _ and at most one @
bool is_alpha_form(const std::string& arg);  // ASCII letters only
bool is_alnum_form(const std::string& arg);  // ASCII letters and digits only
bool is_num_form(const std::string& arg);    // digits only
bool is_int_form(const std::string& arg);    // + - or digit, then digits
bool is_float_form(const std::string& arg);  // the ISFLOAT number grammar

// A test function (any number of arguments, handed in as a vector): the result is
// "1" when every non-empty argument has the form (also when there is none), else
// empty; the first failing argument ends the test. The one-, two- and three-string
// `param` overloads are the base's and change nothing, so handler() then tests the
// arguments of the last vector call. Never throws (beyond std::bad_alloc).
template <bool (*Rule)(const std::string&)>
class form_test_fn : public template_parser_ns::udf_fn {
public:
    using udf_fn::param;
    void param(std::vector<std::string>& args) override { arguments = args; }
    int accept_params() override { return ANY_PARAMS; }
    void handler() override {
        result_text.clear();
        for (const std::string& arg : arguments)
            if (!arg.empty() && !Rule(arg)) return;
        result_text = "1";
    }
    const std::string& result() override { return result_text; }
    ~form_test_fn() override {}

private:
    std::string result_text;
    std::vector<std::string> arguments;
};

typedef form_test_fn<is_email_form> udf_is_email;
typedef form_test_fn<is_alpha_form> udf_is_alpha;
typedef form_test_fn<is_alnum_form> udf_is_alnum;
typedef form_test_fn<is_num_form> udf_is_num;
typedef form_test_fn<is_int_form> udf_is_int;
typedef form_test_fn<is_float_form> udf_is_float;

}  // namespace template_parser_std_fn_ns

#endif
