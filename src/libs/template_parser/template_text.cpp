/*
 * Holds the life cycle of a template_text. The constructor fills a registry of its own with the
 * standard functions when no factory is given. parse hands the text to the scanner, which fills
 * `blocks` with text blocks and parsed nodes. param walks those blocks to bind data to each node
 * according to its kind. output concatenates text blocks and node output until a break fires. The
 * object owns the nodes, which clear_template deletes, as well as any registry or loader it
 * created itself, which the destructor deletes.
 */
#include "template_text.h"

#include <memory>
#include <stdexcept>

#include "loader_base.h"
#include "param_data.h"
#include "std_fn_list.h"
#include "udf_fn_factory.h"

namespace template_parser_ns {

template_text::template_text(udf_fn_factory* factory, int line_, int column_, int tabWidth_, bool reservedFlag_,
                             bool strict_, bool loopContextVars_, bool globalVars_)
    : fnFactory(factory),
      line(line_),
      column(column_),
      tabWidth(tabWidth_),
      reservedFlag(reservedFlag_),
      strict(strict_),
      loopContextVars(loopContextVars_),
      globalVars(globalVars_) {
    // A factory given by the caller is only stored; a registry is built only when none is given.
    if (factory != nullptr) return;
    std::unique_ptr<udf_fn_factory> own(new udf_fn_factory);
    // If registering the standard functions throws, the partly filled registry is cleared and then
    // freed by the unique_ptr as the exception propagates.
    try {
        std_fn_list().set_all(own.get());
    } catch (...) {
        own->clear();
        throw;
    }
    // The object takes ownership only after every function is registered, so ownFactory never
    // marks a half-built registry.
    fnFactory = own.release();
    ownFactory = true;
}

template_text* template_text::new_nested(udf_fn_factory* factory, int line, int column, int tabWidth,
                                         bool reservedFlag, bool strict, bool loopContextVars, bool globalVars,
                                         const std::vector<std::string>& includeDirs, const parse_scope& scope) {
    template_text* text =
        new template_text(factory, line, column, tabWidth, reservedFlag, strict, loopContextVars, globalVars);
    text->includeDirs = includeDirs;
    text->scope = scope;
    return text;
}

template_text::~template_text() {
    clear_template();
    if (ownFactory) {
        // The registry is cleared before it is deleted, in the same order as the failure path in
        // the constructor.
        fnFactory->clear();
        delete fnFactory;
    }
    if (ownLoader) delete fileOpener;
}

void template_text::clear_template() {
    // Text blocks hold a null node, and deleting null does nothing.
    for (stack_ref& block : blocks) delete block.node;
    blocks.clear();
}

void template_text::set_include_dir(const std::vector<std::string>& dirs) {
    includeDirs = dirs;
}

void template_text::set_file_opener(loader_base* loader) {
    // Nested texts use a loader only while their own parse runs, so the one this
    // object made for earlier includes can go now.
    if (ownLoader) delete fileOpener;
    ownLoader = false;
    fileOpener = loader;
}

void template_text::parse(const std::string& text) {
    parse(text.begin(), text.end());
}

void template_text::parse(std::string::const_iterator begin, std::string::const_iterator end) {
    // The include counter restarts only when the scope has no includeCount.
    if (scope.includeCount == nullptr) includeTotal = 0;
    parse_block(begin, end);
}

void template_text::insert_text_block(std::string& text) {
    blocks.emplace_back();
    // The swap hands the pending characters to the new block without copying them, so the
    // scanner's buffer starts over empty.
    blocks.back().text.swap(text);
    text.clear();
}

void template_text::do_rollback_token(std::string::const_iterator at, std::string::const_iterator candidate) {
    // In non-strict mode the caller keeps the malformed tag as plain text.
    if (!strict) return;
    throw std::logic_error("Syntax error in " + std::string(candidate, at) + " at line " + format_decimal(line) +
                           " column " + format_decimal(column) + ".");
}

void template_text::fatal_parsing_error(const e_token_type& expected, const e_token_type& found) {
    throw std::logic_error("Fatal: Logic error near at line " + format_decimal(line) + " column " +
                           format_decimal(column) + ". Expected /" + token2str(expected) + ", but found /" +
                           token2str(found) + ".");
}

// The node under the block's name word in a HASH node.
bool template_text::find_name(param_data* hashNode, const stack_ref& block, param_data*& found) {
    param_data::hash_type& hash = hashNode->hash();
    // The lookup uses the block's stored textHash, so the name is not hashed again on every bind.
    param_data::hash_type::iterator it = hash.find(block.text, block.textHash);
    if (it == hash.end()) return false;
    found = it->value;
    return true;
}

bool template_text::param(param_data* d) {
    return param(d, d);
}

bool template_text::param(param_data* d, param_data* global) {
    // Null data returns before data or globalData is overwritten.
    if (d == nullptr || global == nullptr) return true;
    data = d;
    globalData = global;
    // Called up front so that data which is not a HASH throws before any node is rebound.
    d->hash();
    for (stack_ref& block : blocks) {
        t_template* node = block.node;
        if (node == nullptr) continue;
        const int kind = node->get_type();
        param_data* found = nullptr;
        switch (kind) {
        case TMPL_VAR:
            // An absent name binds the empty text: a node bound earlier but not
            // rendered since (a break stopped its list) must not show that value.
            if (find_name(d, block, found) || (globalVars && find_name(global, block, found)))
                node->param(found, global);
            else
                node->param(nullptr, global);
            break;
        case TMPL_LOOP:
            // Loops look only in the current data, never in the global data; an absent name binds
            // null as both data and global.
            if (find_name(d, block, found))
                node->param(found, global);
            else
                node->param(nullptr, nullptr);
            break;
        case TMPL_IF:
        case TMPL_UNLESS: {
            // The conditional is false when the name is absent or maps to null. For example, a VAL
            // of "" or an ARRAY with 0 elements is false, while a HASH with 1 key is true.
            bool truth = false;
            if (block.fn != nullptr) {
                // A function block is true when its returned text is non-empty.
                truth = !execute_udf_fn(block, d, global, globalVars).empty();
            } else if ((find_name(d, block, found) || (globalVars && find_name(global, block, found))) &&
                       found != nullptr) {
                switch (found->get_value_type()) {
                case param_data::VAL: truth = !found->val().empty(); break;
                case param_data::ARRAY: truth = !found->array().empty(); break;
                case param_data::HASH: truth = found->hash().size() != 0; break;
                }
            }
            // UNLESS receives the negated truth.
            static_cast<template_if*>(node)->additional_param(kind == TMPL_IF ? truth : !truth);
            node->param(d, global);
            break;
        }
        case TMPL_UDF:
        case TMPL_INCLUDE:
        case TMPL_DECLARE:
            node->param(d, global);
            break;
        case TMPL_BREAK:
            // A fired break stops binding the remaining blocks and reports false to the enclosing
            // list.
            if (!node->param(d, global)) return false;
            break;
        default:
            throw std::logic_error("Error in template_text::param NO SUCH TYPE: " +
                                   token2str(static_cast<e_token_type>(kind)));
        }
    }
    return true;
}

const std::string& template_text::output(bool& brk) {
    result.clear();
    append_output(result, brk);
    return result;
}

void template_text::append_output(std::string& out, bool& brk) {
    // Blocks after the one that set brk are not appended.
    brk = false;
    for (stack_ref& block : blocks) {
        if (block.node == nullptr) {
            out += block.text;
            continue;
        }
        block.node->append_output(out, brk);
        if (brk) break;
    }
}

}  // namespace template_parser_ns
