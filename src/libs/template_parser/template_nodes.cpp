/*
 * Binding and rendering of the node classes. param() records or computes what a node needs from
 * the data: most nodes keep the pointers, TMPL_DECLARE writes its variable into the HASH at once,
 * and TMPL_BREAK runs its function then. Output is produced later from those records; TMPL_IF
 * binds its chosen part only during output, and TMPL_VAR consumes its value so that one bind
 * serves one render.
 */
#include "template_nodes.h"

#include <memory>
#include <stdexcept>

#include "param_data.h"
#include "template_text.h"
#include "udf_fn.h"

namespace template_parser_ns {

// template_var

template_var::template_var(udf_fn* f) : fn(f) {}

template_var::~template_var() {}

// A null node renders as empty text; a node that is not a VAL makes val() throw.
bool template_var::param(param_data* d, param_data*) {
    if (d == nullptr)
        value.clear();
    else
        value = d->val();
    return true;
}

const std::string& template_var::output(bool& brk) {
    result.clear();
    append_output(result, brk);
    return result;
}

void template_var::append_output(std::string& out, bool&) {
    // With no function, or with an empty value, the value passes through unchanged and the
    // function is not called.
    if (fn == nullptr || value.empty()) {
        out += value;
        value.clear();
        return;
    }
    // The value is handed in the way the function takes its arguments, as a call
    // through TMPL_UDF would, so a function of any arity gets this value and not
    // arguments left from an earlier call.
    switch (fn->accept_params()) {
    case udf_fn::ONE_PARAM:
        fn->param(value);
        break;
    case udf_fn::TWO_PARAMS:
        fn->param(value, std::string());
        break;
    case udf_fn::THREE_PARAMS:
        fn->param(value, std::string(), std::string());
        break;
    case udf_fn::ANY_PARAMS: {
        std::vector<std::string> args(1, value);
        fn->param(args);
        break;
    }
    // The value is cleared before throwing so the node holds nothing after the error.
    default:
        value.clear();
        throw std::logic_error("Function can accept ONLY 1, 2, 3 or > 3 paramaters.");
    }
    // Cleared before the call, so the value is gone even when handler() throws.
    value.clear();
    fn->handler();
    out += fn->result();
}

// template_if

template_if::template_if(udf_fn_factory* factory, int line_, int column_, int tabWidth_, bool reservedFlag_,
                         bool strict_, bool loopContextVars_, bool globalVars_, bool isIf_,
                         const std::vector<std::string>& includeDirs_, loader_base* loader, const parse_scope& scope_)
    : fnFactory(factory),
      line(line_),
      column(column_),
      tabWidth(tabWidth_),
      reservedFlag(reservedFlag_),
      strict(strict_),
      loopContextVars(loopContextVars_),
      globalVars(globalVars_),
      isIf(isIf_),
      includeDirs(&includeDirs_),
      fileOpener(loader),
      scope(scope_) {}

template_if::~template_if() {
    delete thenPart;
    delete elsePart;
}

// Both parts are freed and nulled before reparsing, so a throw in new_nested leaves no dangling
// pointer for the destructor.
parse_result template_if::parse_block(std::string::const_iterator begin, std::string::const_iterator end) {
    delete thenPart;
    thenPart = nullptr;
    delete elsePart;
    elsePart = nullptr;
    thenPart = template_text::new_nested(fnFactory, line, column, tabWidth, reservedFlag, strict, loopContextVars,
                                         globalVars, *includeDirs, scope);
    // The then part runs until the tag that ends it. On TMPL_ELSE the else part starts where the
    // then part stopped (position, line and column), and the tag ending the else part is what the
    // caller then checks.
    const parse_result r = thenPart->parse_block(begin, end);
    if (r.token != TMPL_ELSE) return r;
    elsePart = template_text::new_nested(fnFactory, r.line, r.column, tabWidth, reservedFlag, strict,
                                         loopContextVars, globalVars, *includeDirs, scope);
    return elsePart->parse_block(r.position, end);
}

// condition is not read here; it is set separately through additional_param.
bool template_if::param(param_data* d, param_data* global) {
    data = d;
    globalData = global;
    return true;
}

const std::string& template_if::output(bool& brk) {
    result.clear();
    append_output(result, brk);
    return result;
}

void template_if::append_output(std::string& out, bool& brk) {
    if (data == nullptr || globalData == nullptr) return;
    // True picks the part before TMPL_ELSE, false the part after; the node never inverts condition
    // itself, for TMPL_UNLESS either. A false condition without TMPL_ELSE renders nothing.
    template_text* part = condition ? thenPart : elsePart;
    if (part == nullptr) return;
    // The part is bound only now, so it sees the data as it is at render time.
    part->param(data, globalData);
    part->append_output(out, brk);
}

// template_udf

template_udf::template_udf(const stack_ref& ref, bool globalVars_) : tagRef(ref), globalVars(globalVars_) {
    // The copy is kept without a node pointer; this node only needs the name, the function and the
    // argument words.
    tagRef.node = nullptr;
}

template_udf::~template_udf() {}

bool template_udf::param(param_data* d, param_data* global) {
    data = d;
    globalData = global;
    return true;
}

const std::string& template_udf::output(bool&) {
    // Unbound, the last result is returned again (initially empty).
    if (data == nullptr || globalData == nullptr) return result;
    if (tagRef.fn == nullptr) {
        result.clear();
        return result;
    }
    result = execute_udf_fn(tagRef, data, globalData, globalVars);
    return result;
}

// template_include

template_include::template_include(udf_fn_factory* factory, int tabWidth, bool reservedFlag, bool strict,
                                   bool loopContextVars, bool globalVars, const std::vector<std::string>& includeDirs,
                                   loader_base* loader, const parse_scope& scope)
    : text(template_text::new_nested(factory, 1, 1, tabWidth, reservedFlag, strict, loopContextVars, globalVars,
                                     includeDirs, scope)) {
    // The loader is set on the nested text itself, where the includes inside the file are parsed.
    text->fileOpener = loader;
}

template_include::~template_include() {
    delete text;
}

parse_result template_include::parse_block(std::string::const_iterator begin, std::string::const_iterator end) {
    return text->parse_block(begin, end);
}

bool template_include::param(param_data* d, param_data* global) {
    // With a null pointer the earlier binding of the text is kept.
    if (d != nullptr && global != nullptr) text->param(d, global);
    return true;
}

const std::string& template_include::output(bool& brk) {
    return text->output(brk);
}

void template_include::append_output(std::string& out, bool& brk) {
    text->append_output(out, brk);
}

// template_declare

template_declare::template_declare(const stack_ref& ref) : nameWord("", false), valueWord("", false) {
    // The words start as placeholders because function_param_data has no default constructor; the
    // word count is checked before they are overwritten.
    if (ref.params.size() != 2) throw std::logic_error("TMPL_declare accept ONLY 2 parameters!");
    nameWord = ref.params[0];
    valueWord = ref.params[1];
}

template_declare::~template_declare() {}

bool template_declare::param(param_data* d, param_data*) {
    if (d == nullptr) return true;
    if (d->get_value_type() != param_data::HASH) throw std::logic_error("TMPL_declare: given data is *NOT* hash!");
    param_data::hash_type& hash = d->hash();
    Hasher hasher;

    // The value is resolved before the name and the target, so a val() that throws does so before
    // anything is written. A variable value word that is missing or has a null node gives "".
    std::string value;
    if (!valueWord.isVariable) {
        value = valueWord.text;
    } else {
        param_data::hash_type::iterator it = hash.find(valueWord.text);
        if (it != hash.end() && it->value != nullptr) value = it->value->val();
    }

    std::string name;
    if (!nameWord.isVariable) {
        name = nameWord.text;
    } else {
        param_data::hash_type::iterator it = hash.find(nameWord.text);
        // A variable name word that is missing or has a null node declares nothing.
        if (it == hash.end() || it->value == nullptr) return true;
        name = it->value->val();
    }

    // Example: TMPL_DECLARE "x" y, with y holding 5, sets x to the VAL text 5, overwriting x's
    // node in place when it already exists.
    const std::uint64_t h = hasher(name);
    param_data::hash_type::iterator it = hash.find(name, h);
    if (it != hash.end() && it->value != nullptr) {
        it->value->val() = value;
        return true;
    }
    // The unique_ptr frees the new node if insert throws and is released only once the hash holds
    // the pointer. An entry that is present with a null node gets the new node put into it.
    std::unique_ptr<param_data> node(new param_data(param_data::VAL));
    node->val() = value;
    if (it != hash.end()) {
        it->value = node.release();
    } else {
        hash.insert(param_data::pair_type{name, node.get()}, h);
        node.release();
    }
    return true;
}

const std::string& template_declare::output(bool&) {
    return result;
}

// template_break

template_break::template_break(const stack_ref& ref, bool globalVars_) : tagRef(ref), globalVars(globalVars_) {
    tagRef.node = nullptr;
}

template_break::~template_break() {}

bool template_break::param(param_data* d, param_data* global) {
    // Reset at every bind, so the break reflects only the data of the latest bind.
    broken = false;
    if (d == nullptr || global == nullptr || tagRef.fn == nullptr) return true;
    if (execute_udf_fn(tagRef, d, global, globalVars).empty()) return true;
    broken = true;
    // False tells the enclosing list to stop binding after this node.
    return false;
}

const std::string& template_break::output(bool& brk) {
    brk = broken;
    return result;
}

}  // namespace template_parser_ns
