/*
 * Shared helpers of the template objects: tag-kind names for messages, a decimal formatter used in
 * error texts, and the base-class defaults. execute_udf_fn is how template_udf and template_break
 * call their function: it checks the argument count against the function's arity, resolves each
 * word to text, hands the texts over through the matching param overload, then runs handler() and
 * copies result().
 */
#include "t_template.h"

#include <stdexcept>

#include "param_data.h"
#include "udf_fn.h"

namespace template_parser_ns {

std::string token2str(const e_token_type& token) {
    switch (token) {
    case TMPL_VAR: return "TMPL_VAR";
    case TMPL_IF: return "TMPL_IF";
    case TMPL_ELSE: return "TMPL_ELSE";
    case TMPL_UNLESS: return "TMPL_UNLESS";
    case TMPL_LOOP: return "TMPL_LOOP";
    case TMPL_UDF: return "TMPL_UDF";
    case TMPL_INCLUDE: return "TMPL_INCLUDE";
    case TMPL_DECLARE: return "TMPL_DECLARE";
    case TMPL_BREAK: return "TMPL_BREAK";
    default: return "Ouch! This should NOT happened!";
    }
}

std::string format_decimal(int value) {
    // Digits of the magnitude as unsigned, so INT_MIN needs no special case.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Sixteen bytes hold the digits and sign of a 32-bit int, written from the end backwards. For
    // -205 the digits 5, 0 and 2 are stored, then '-', and the string runs from p to the end of
    // the buffer, giving "-205".
    char buffer[16];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return std::string(p, buffer + sizeof buffer);
}

// Node classes that never take a body (variables, function calls, declarations, breaks) keep this
// version; parse_param_string calls parse_block only on the loop, condition and include nodes.
parse_result t_template::parse_block(std::string::const_iterator, std::string::const_iterator) {
    throw std::logic_error("method parse must be defined");
}

t_template::~t_template() {}

// Default for nodes without their own appender: the rendered string is copied onto out.
void t_template::append_output(std::string& out, bool& brk) {
    out += output(brk);
}

namespace {

// The text of one argument: a constant as written; a variable's VAL text from the
// data, else (with global lookups) from the global data, else "".
std::string resolve_argument(const function_param_data& word, param_data::hash_type& data, param_data* global,
                             bool globalVars) {
    if (!word.isVariable) return word.text;
    // The hash is computed once and reused for the global lookup below. A name present locally
    // hides the global one even when its node is null, and that case gives "" just as a name found
    // nowhere does.
    const std::uint64_t h = Hasher()(word.text);
    param_data::hash_type::iterator it = data.find(word.text, h);
    if (it != data.end()) return it->value != nullptr ? it->value->val() : std::string();
    if (globalVars) {
        param_data::hash_type& g = global->hash();
        it = g.find(word.text, h);
        if (it != g.end()) return it->value != nullptr ? it->value->val() : std::string();
    }
    return std::string();
}

}  // namespace

std::string t_template::execute_udf_fn(stack_ref& ref, param_data* data, param_data* global, bool globalVars) {
    param_data::hash_type& hash = data->hash();
    udf_fn* fn = ref.fn;
    // The arity is checked before any argument is resolved, so a call with too many words fails
    // without reading the data. Fewer words than the arity are allowed.
    const int code = fn->accept_params();
    const std::size_t n = ref.params.size();
    switch (code) {
    case udf_fn::ONE_PARAM:
        if (n > 1) throw std::logic_error("Attempt to call function with more than 1 parameter.");
        break;
    case udf_fn::TWO_PARAMS:
        if (n > 2) throw std::logic_error("Attempt to call function with more than 2 parameters.");
        break;
    case udf_fn::THREE_PARAMS:
        if (n > 3) throw std::logic_error("Attempt to call function with more than 3 parameters.");
        break;
    case udf_fn::ANY_PARAMS:
        break;
    default:
        throw std::logic_error("Function can accept ONLY 1, 2, 3 or > 3 paramaters.");
    }
    if (code == udf_fn::ANY_PARAMS) {
        std::vector<std::string> args;
        args.reserve(n);
        for (const function_param_data& word : ref.params)
            args.push_back(resolve_argument(word, hash, global, globalVars));
        fn->param(args);
    } else {
        // Words missing for a fixed arity stay empty: a TWO_PARAMS function called with the single
        // word x receives x's text and "".
        std::string args[3];
        for (std::size_t i = 0; i < n; ++i) args[i] = resolve_argument(ref.params[i], hash, global, globalVars);
        if (code == udf_fn::ONE_PARAM) {
            fn->param(args[0]);
        } else if (code == udf_fn::TWO_PARAMS) {
            fn->param(args[0], args[1]);
        } else {
            fn->param(args[0], args[1], args[2]);
        }
    }
    fn->handler();
    return fn->result();
}

}  // namespace template_parser_ns
