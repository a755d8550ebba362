// t_template: the abstract base of every object of a parsed template, with the
// records the parser fills (stack_ref, function_param_data, parse_result) and the
// tag kinds (e_token_type).
#ifndef KORVELIN_TEMPLATE_PARSER_T_TEMPLATE_H
#define KORVELIN_TEMPLATE_PARSER_T_TEMPLATE_H

#include <cstdint>
#include <string>
#include <vector>

namespace template_parser_ns {

class param_data;
class udf_fn;
class t_template;

// Tag kinds; also the get_type() numbers of the node classes (template_text is 0).
enum e_token_type {
    TOKEN_NONE = 0,  // text, or a block that no tag ended
    TMPL_VAR = 1,
    TMPL_IF = 2,
    TMPL_ELSE = 3,
    TMPL_UNLESS = 4,
    TMPL_LOOP = 5,
    TMPL_UDF = 6,
    TMPL_INCLUDE = 7,
    TMPL_DECLARE = 8,
    TMPL_BREAK = 9
};

// "TMPL_VAR" ... "TMPL_BREAK"; "Ouch! This should NOT happened!" for 0 and for any
// value outside 1 to 9.
std::string token2str(const e_token_type& token);

// Decimal text of `value`: a leading '-' when negative, "0" for zero.
std::string format_decimal(int value);

// What a block scan returns.
struct parse_result {
    e_token_type token;                   // kind of the tag that ended the block; 0 at the end
    std::string::const_iterator position; // one past the last character consumed
    int line;                             // position after the last character consumed
    int column;
};

// One argument word of a tag: an unquoted word names a variable (isVariable true);
// a quoted constant is literal text (isVariable false).
struct function_param_data {
    function_param_data(const std::string& t, bool variable) : text(t), isVariable(variable) {}

    std::string text;
    bool isVariable;
};

// One entry of a block list. A text block holds its literal text and no node; a tag
// block holds the tag's name word, its node, the function it calls (or null) and its
// argument words. The record owns neither the node (the template_text holding the
// list does) nor the function (the registry does). A tag block also keeps the
// Hasher value of its name word, so that binding, which looks the name up once per
// loop row, does not hash it again each time.
struct stack_ref {
    std::string text;
    std::uint64_t textHash = 0;
    t_template* node = nullptr;
    udf_fn* fn = nullptr;
    std::vector<function_param_data> params;
};

// Where a text being parsed sits in the whole template: the block bodies and
// included files around it, and the include count of the whole parse. Bounds the
// recursion that a template controls (see template_text).
struct parse_scope {
    int depth = 0;                          // enclosing block bodies and included files
    std::vector<std::string> includeChain;  // resolved paths of the enclosing included files, outermost first
    unsigned* includeCount = nullptr;       // includes parsed by the whole template; null at the top
};

// Abstract base of template_text and the node classes. Errors are std::logic_error.
class t_template {
public:
    // The tag kind of the object (e_token_type); 0 for template_text.
    virtual int get_type() = 0;
    // Scans [begin, end) into the object. The base version throws
    // "method parse must be defined".
    virtual parse_result parse_block(std::string::const_iterator begin, std::string::const_iterator end);
    // Binds the object to `data` (the current HASH) and `global` (the global data).
    // Neither is owned; both must outlive the next output(). False stops the binding
    // of the enclosing block (a fired TMPL_BREAK).
    virtual bool param(param_data* data, param_data* global) = 0;
    // Renders the object. The reference stays valid until the next output() of the
    // same object or its destruction. `brk` carries a fired TMPL_BREAK outward.
    virtual const std::string& output(bool& brk) = 0;
    virtual ~t_template();
    // Renders the object as output() does, appending the text to `out` instead
    // of the object's own string, so that a whole template is built in one
    // string. The base version appends output(brk).
    virtual void append_output(std::string& out, bool& brk);

    // Calls ref.fn with the arguments of ref.params resolved in `data` (a HASH; with
    // `globalVars`, a variable missing there is looked up in `global`) and returns a
    // copy of its result. Touches no member of the object it is called on.
    std::string execute_udf_fn(stack_ref& ref, param_data* data, param_data* global, bool globalVars);
};

}  // namespace template_parser_ns

#endif
