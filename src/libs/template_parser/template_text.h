// template_text: the template engine's entry object, and every nested block list
// (the parts of a conditional, a loop body, an included file).
//
// Use: construct; set_include_dir (optionally set_file_opener); parse once with the
// whole text; param(root) to bind; output(brk) to render. Binding and rendering may
// be repeated with other data. Errors of every step are std::logic_error with a
// fixed message; parse errors end with " at line L column C" (1-based).
//
// Ownership: the object owns every node it parsed (and through them the nested
// texts), its function registry when it created it (a null factory given to the
// constructor), and a loader it created for includes. It never owns a param_data
// node: bound data must outlive the output() that uses it, and loops and
// TMPL_DECLARE write into it.
//
// Limits: blocks and included files nest at most kMaxNestingDepth levels, included
// files at most kMaxIncludeDepth levels and a file may not include itself through
// any chain; one parse includes at most kMaxIncludes files.
//
// Not thread-safe: one tree, its registry and its data are used by one thread.
#ifndef KORVELIN_TEMPLATE_PARSER_TEMPLATE_TEXT_H
#define KORVELIN_TEMPLATE_PARSER_TEMPLATE_TEXT_H

#include <memory>
#include <string>
#include <vector>

#include "t_template.h"
#include "template_nodes.h"

namespace template_parser_ns {

class loader_base;
class udf_fn_factory;

class template_text : public t_template {
public:
    static constexpr int kMaxNestingDepth = 200;
    static constexpr int kMaxIncludeDepth = 32;
    static constexpr unsigned kMaxIncludes = 1000;

    // A null factory makes the object create its own registry holding the standard
    // functions (deleted with the object); a given factory stays the caller's.
    // `line` and `column` are where scanning starts; a tab advances the column by
    // `tabWidth`. `strict`: malformed tags are errors instead of text.
    // `loopContextVars`: loops add their loop variables unless their tag says
    // otherwise. `globalVars`: names missing in the current data are looked up in
    // the global data.
    template_text(udf_fn_factory* factory, int line, int column, int tabWidth, bool reservedFlag, bool strict,
                  bool loopContextVars, bool globalVars);
    ~template_text() override;

    template_text(const template_text&) = delete;
    template_text& operator=(const template_text&) = delete;

    // Included files are read only from below these directories.
    void set_include_dir(const std::vector<std::string>& dirs);
    // Loader for included files; stays the caller's. A loader the object created
    // for earlier includes is deleted.
    void set_file_opener(loader_base* loader);
    // Resolves an include name against the include directories into `path`;
    // throws "Invalid Path for include: ..." or "File: '...' not in IncludePath ...".
    void check_include_file(const std::string& name, std::string& path);

    // Parses the text and appends its blocks. The text must not be the loader's
    // data while includes are parsed through that loader.
    void parse(const std::string& text);
    void parse(std::string::const_iterator begin, std::string::const_iterator end);

    int get_type() override { return TOKEN_NONE; }
    // The scanner: scans [begin, end) from the current line and column; stops at
    // a closing tag, at TMPL_ELSE or at the end.
    parse_result parse_block(std::string::const_iterator begin, std::string::const_iterator end) override;

    // param(data, data).
    virtual bool param(param_data* data);
    // Binds the block list; false when a TMPL_BREAK fired. Null data or global
    // changes nothing and returns true; data that is not a HASH throws
    // "ValType is not HASH".
    bool param(param_data* data, param_data* global) override;
    // Renders the block list; `brk` is false at the start and true when a fired
    // TMPL_BREAK stopped the list. The reference stays valid until the next output.
    const std::string& output(bool& brk) override;
    void append_output(std::string& out, bool& brk) override;

    udf_fn_factory* get_fn_factory() { return fnFactory; }
    // Deletes every node and block; factory, loader, include directories and
    // result stay.
    void clear_template();

    // Used by the nodes that own nested texts: a nested block list (a part of a
    // conditional, a loop body, an included file) starting at `line` and `column`,
    // placed at `scope` in the template being parsed, with a copy of the include
    // directories and no loader.
    static template_text* new_nested(udf_fn_factory* factory, int line, int column, int tabWidth, bool reservedFlag,
                                     bool strict, bool loopContextVars, bool globalVars,
                                     const std::vector<std::string>& includeDirs, const parse_scope& scope);

    // Appends a text block holding `text`, then empties `text`.
    void insert_text_block(std::string& text);
    // A malformed tag from `candidate` up to `at`: throws "Syntax error in ..." in
    // strict mode, returns otherwise.
    void do_rollback_token(std::string::const_iterator at, std::string::const_iterator candidate);
    // Throws "Fatal: Logic error near at line ...".
    [[noreturn]] void fatal_parsing_error(const e_token_type& expected, const e_token_type& found);
    // Reads one tag's parameter text from `it` (the character after the tag word)
    // up to its '>' and appends the tag's block (with its body or included file);
    // leaves `it` one past the last character consumed.
    void parse_param_string(unsigned& count, const e_token_type& kind, std::string::const_iterator& it,
                            std::string::const_iterator end, std::string::const_iterator candidate);

    std::vector<std::string> includeDirs;
    std::vector<stack_ref> blocks;
    std::string result;
    param_data* data = nullptr;
    param_data* globalData = nullptr;
    udf_fn_factory* fnFactory;
    int line;
    int column;
    int tabWidth;
    bool reservedFlag;
    bool strict;
    bool loopContextVars;
    bool globalVars;
    bool ownFactory = false;
    bool ownLoader = false;
    loader_base* fileOpener = nullptr;

private:
    void advance(char c);
    parse_scope nested_scope();
    std::unique_ptr<t_template> include_file(const std::string& name);
    bool find_name(param_data* hashNode, const stack_ref& block, param_data*& found);

    parse_scope scope;
    unsigned includeTotal = 0;  // includes of the parse when this is the top level
};

}  // namespace template_parser_ns

#endif
