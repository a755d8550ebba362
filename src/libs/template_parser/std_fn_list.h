// std_fn_list: registers the thirteen standard template functions in a registry.
#ifndef KORVELIN_TEMPLATE_PARSER_STD_FN_LIST_H
#define KORVELIN_TEMPLATE_PARSER_STD_FN_LIST_H

namespace template_parser_ns {

class udf_fn_factory;

class std_fn_list {
public:
    // Creates one object of each standard class with new and installs it, in this
    // order: URLESCAPE, NUM_FORMAT, HTMLESCAPE, IN_SET, HREF_PARAM, FORM_PARAM,
    // ISEMAIL, ISALPHA, ISALNUM, ISNUM, ISINT, ISFLOAT, ISTRUE. The registry's
    // owner deletes them with udf_fn_factory::clear(). On an allocation failure the
    // functions installed before it stay installed.
    void set_all(udf_fn_factory* factory);

    // Removes the same thirteen names; the objects are not deleted.
    void remove_all(udf_fn_factory* factory);
};

}  // namespace template_parser_ns

#endif
