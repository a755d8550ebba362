// The node classes of a parsed template: one object per tag other than a closing
// tag or TMPL_ELSE. The parser (template_text) creates them; the template_text that
// holds a node's block deletes it.
//
// None of them owns a param_data node: bound data belongs to the caller and must
// outlive every param() and output() that uses it. Functions (udf_fn) belong to the
// registry; nodes only point at them.
#ifndef KORVELIN_TEMPLATE_PARSER_TEMPLATE_NODES_H
#define KORVELIN_TEMPLATE_PARSER_TEMPLATE_NODES_H

#include <string>
#include <vector>

#include "t_template.h"

namespace template_parser_ns {

class loader_base;
class template_text;
class udf_fn_factory;

// TMPL_VAR: the bound value, passed through `fn` when the tag names a function.
class template_var : public t_template {
public:
    explicit template_var(udf_fn* fn);
    ~template_var() override;

    int get_type() override { return TMPL_VAR; }
    // `value` = data->val() ("ValType is not VAL" for an ARRAY or HASH); "" for null.
    bool param(param_data* data, param_data* global) override;
    // The value (through the function when there is one and the value is not
    // empty); then forgets the value until the next bind.
    const std::string& output(bool& brk) override;
    void append_output(std::string& out, bool& brk) override;

    std::string value;
    std::string result;
    udf_fn* fn;
};

// TMPL_IF (kind 2) and TMPL_UNLESS (kind 4): owns the part before TMPL_ELSE and the
// part after it (null without TMPL_ELSE); binds and renders the chosen part during
// output().
class template_if : public t_template {
public:
    template_if(udf_fn_factory* factory, int line, int column, int tabWidth, bool reservedFlag, bool strict,
                bool loopContextVars, bool globalVars, bool isIf, const std::vector<std::string>& includeDirs,
                loader_base* loader, const parse_scope& scope = parse_scope());
    ~template_if() override;

    int get_type() override { return isIf ? TMPL_IF : TMPL_UNLESS; }
    parse_result parse_block(std::string::const_iterator begin, std::string::const_iterator end) override;
    bool param(param_data* data, param_data* global) override;
    const std::string& output(bool& brk) override;
    void append_output(std::string& out, bool& brk) override;
    void additional_param(const bool& value) { condition = value; }

    template_text* thenPart = nullptr;
    template_text* elsePart = nullptr;
    param_data* data = nullptr;
    param_data* globalData = nullptr;
    bool condition = false;
    std::string result;
    udf_fn_factory* fnFactory;
    int line;
    int column;
    int tabWidth;
    bool reservedFlag;
    bool strict;
    bool loopContextVars;
    bool globalVars;
    bool isIf;
    const std::vector<std::string>* includeDirs;
    loader_base* fileOpener;
    parse_scope scope;  // of the parts
};

// TMPL_LOOP: renders its body once per row of the bound ARRAY, optionally with the
// loop variables __FIRST__, __LAST__, __INNER__, __ODD__, __EVEN__, __SIZE__ and
// __COUNTER__ in each row's HASH while that row is bound and rendered.
class template_loop : public t_template {
public:
    template_loop(udf_fn_factory* factory, int line, int column, int tabWidth, bool reservedFlag, bool strict,
                  bool loopContextVars, bool globalVars, const std::vector<std::string>& includeDirs,
                  loader_base* loader, const parse_scope& scope = parse_scope());
    ~template_loop() override;

    int get_type() override { return TMPL_LOOP; }
    parse_result parse_block(std::string::const_iterator begin, std::string::const_iterator end) override;
    bool param(param_data* data, param_data* global) override;
    // Errors: "ValType is not ARRAY" for rows that are not an ARRAY, "ValType is not
    // HASH" at a row that is not a HASH, and whatever the body throws. Whatever
    // passes through, every row holds afterwards exactly the entries it held
    // before the loop. A break in a row ends that row only: `brk` is false after
    // the loop.
    const std::string& output(bool& brk) override;
    void append_output(std::string& out, bool& brk) override;

    template_text* body = nullptr;
    param_data* rows = nullptr;
    param_data* globalData = nullptr;
    std::string result;
    udf_fn_factory* fnFactory;
    int line;
    int column;
    int tabWidth;
    bool reservedFlag;
    bool strict;
    bool loopContextVars;
    bool globalVars;
    const std::vector<std::string>* includeDirs;
    loader_base* fileOpener;
    parse_scope scope;  // of the body
};

// TMPL_UDF: renders the result of its function, called afresh at every output().
// A tag without a function call renders "".
class template_udf : public t_template {
public:
    template_udf(const stack_ref& ref, bool globalVars);
    ~template_udf() override;

    int get_type() override { return TMPL_UDF; }
    bool param(param_data* data, param_data* global) override;
    const std::string& output(bool& brk) override;

    stack_ref tagRef;
    bool globalVars;
    param_data* data = nullptr;
    param_data* globalData = nullptr;
    std::string result;
};

// TMPL_INCLUDE: owns the parsed text of the included file.
class template_include : public t_template {
public:
    // The text starts at line 1, column 1, gets a copy of `includeDirs` and uses
    // `loader` (not owned) for the includes inside the file.
    template_include(udf_fn_factory* factory, int tabWidth, bool reservedFlag, bool strict, bool loopContextVars,
                     bool globalVars, const std::vector<std::string>& includeDirs, loader_base* loader,
                     const parse_scope& scope = parse_scope());
    ~template_include() override;

    int get_type() override { return TMPL_INCLUDE; }
    parse_result parse_block(std::string::const_iterator begin, std::string::const_iterator end) override;
    // Binds the file's text when both are non-null; always true.
    bool param(param_data* data, param_data* global) override;
    const std::string& output(bool& brk) override;
    void append_output(std::string& out, bool& brk) override;

    template_text* text;
};

// TMPL_DECLARE: sets a VAL variable in the bound HASH; renders "".
class template_declare : public t_template {
public:
    // Throws "TMPL_declare accept ONLY 2 parameters!" unless ref.params has two words.
    explicit template_declare(const stack_ref& ref);
    ~template_declare() override;

    int get_type() override { return TMPL_DECLARE; }
    // Errors: "TMPL_declare: given data is *NOT* hash!" for a VAL or ARRAY,
    // "ValType is not VAL" for a word or target that is not a VAL; the data is then
    // unchanged. Always true.
    bool param(param_data* data, param_data* global) override;
    const std::string& output(bool& brk) override;

    function_param_data nameWord;
    function_param_data valueWord;
    std::string result;
};

// TMPL_BREAK: fires when its function gives a non-empty result at binding; the
// lists around it then stop right after it. A tag without a function call never
// fires.
class template_break : public t_template {
public:
    template_break(const stack_ref& ref, bool globalVars);
    ~template_break() override;

    int get_type() override { return TMPL_BREAK; }
    bool param(param_data* data, param_data* global) override;
    // Sets `brk` to whether the last bind fired; returns "".
    const std::string& output(bool& brk) override;

    stack_ref tagRef;
    bool globalVars;
    bool broken = false;
    std::string result;
};

}  // namespace template_parser_ns

#endif
