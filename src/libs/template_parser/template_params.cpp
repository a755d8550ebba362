// The parameter parser of template_text: reads the parameter text of one tag,
// builds the tag's node and block, and parses its body or included file.
#include "template_text.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "hasher.h"
#include "loader_base.h"
#include "udf_fn_factory.h"

namespace template_parser_ns {

namespace {

// Characters of one tag counted before do_rollback_token is called with the tag's starting
// candidate and the count starts again.
const std::size_t kTagLengthLimit = 128;

}  // namespace

// Scope for a block body or included file one level below this text. The top text's scope has no
// include counter, so its own includeTotal becomes the counter that every nested scope of the
// whole parse shares.
parse_scope template_text::nested_scope() {
    parse_scope s;
    s.depth = scope.depth + 1;
    // Checked before any node is built, so an over-deep block fails at the tag that opens it,
    // reported at this text's current position.
    if (s.depth > kMaxNestingDepth)
        throw std::logic_error("Blocks and includes nested deeper than " + format_decimal(kMaxNestingDepth) +
                               " levels at line " + format_decimal(line) + " column " + format_decimal(column) + ".");
    s.includeChain = scope.includeChain;
    s.includeCount = scope.includeCount != nullptr ? scope.includeCount : &includeTotal;
    return s;
}

// Reads the words of one tag up to and including its '>', leaving it just past that character and
// line and column after it, then checks the words for the tag kind, builds the node, parses its
// body or file, and appends the block to this text's list.
void template_text::parse_param_string(unsigned& count, const e_token_type& kind, std::string::const_iterator& it,
                                       std::string::const_iterator end, std::string::const_iterator candidate) {
    std::vector<function_param_data> params;
    std::string word;
    bool inWord = false;      // an unquoted word is in progress
    bool inQuote = false;     // a quoted constant is in progress
    char quote = 0;
    bool escape = false;      // the previous character was a backslash inside quotes
    bool openBracket = false;
    bool closeBracket = false;
    bool namePending = false;  // a '(' came with no word before it: the next word names the function
    udf_fn* fn = nullptr;
    std::string fnName;
    bool finished = false;

    // Messages at the character being examined, or after it once it is consumed.
    auto fail = [this](const char* stem) {
        throw std::logic_error(stem + format_decimal(line) + " column " + format_decimal(column));
    };
    auto name_function = [&](const std::string& name) {
        try {
            fn = fnFactory->get(name);
        } catch (const std::logic_error& e) {
            throw std::logic_error("Line " + format_decimal(line) + " column " + format_decimal(column) + ": " +
                                   e.what());
        }
        fnName = name;
        namePending = false;
    };
    auto end_word = [&]() {
        if (!inWord) return;
        if (namePending)
            name_function(word);
        else
            params.emplace_back(word, true);
        word.clear();
        inWord = false;
    };

    while (it != end) {
        const char c = *it;
        if (count == kTagLengthLimit) {
            do_rollback_token(it, candidate);
            count = 0;
        }
        if (inQuote) {
            // Inside quotes a backslash escapes a, b, n, r, t and the quote character itself; any
            // other escaped character is dropped along with the backslash, so 'a\qb' gives ab and
            // 'it\'s' gives it's.
            if (escape) {
                escape = false;
                switch (c) {
                case 'a': word += '\a'; break;
                case 'b': word += '\b'; break;
                case 'n': word += '\n'; break;
                case 'r': word += '\r'; break;
                case 't': word += '\t'; break;
                default:
                    if (c == quote) word += c;
                }
            } else if (c == '\\') {
                escape = true;
            } else if (c == quote) {
                inQuote = false;
                if (namePending)
                    name_function(word);
                else
                    params.emplace_back(word, false);
                word.clear();
            } else {
                word += c;
            }
        } else {
            // After ')' only space, tab or '>' can follow without error: a second '(' or ')' fails
            // in its own case below, and a line break here is a syntax error.
            if (closeBracket && c != ' ' && c != '\t' && c != '>' && c != '(' && c != ')') {
                advance(c);
                fail("Syntax error at line ");
            }
            switch (c) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
            case ',':
                end_word();
                break;
            case '"':
            case '\'':
                if (inWord) fail("Syntax error in parameter name at line ");
                inQuote = true;
                quote = c;
                break;
            case '\\':
                fail("Quoting allowed only in constants at line ");
                break;
            // Both f(x) and (f x) name f: a word right before '(' is the name; otherwise the next
            // word or constant is.
            case '(':
                if (openBracket) fail("Extra left bracket at line ");
                openBracket = true;
                if (inWord) {
                    name_function(word);
                    word.clear();
                    inWord = false;
                } else {
                    namePending = true;
                }
                break;
            case ')':
                if (!openBracket || closeBracket) fail("Unbalanced right bracket at line ");
                end_word();
                closeBracket = true;
                // A '(' with no word up to its ')' names no function.
                namePending = false;
                break;
            // The loop breaks after '>' is consumed, so it is left one past the '>'.
            case '>':
                end_word();
                if (openBracket && !closeBracket) fail("Unbalanced left bracket at line ");
                finished = true;
                break;
            default:
                word += c;
                inWord = true;
            }
        }
        advance(c);
        ++count;
        ++it;
        if (finished) break;
    }
    // At the end of the text a word or constant still in progress is dropped.

    if (params.empty()) fail("Need at least one parameter at line ");
    // The function's name is not in params, so a call such as f() with no argument word has
    // already failed the check above.
    const bool hasFn = fn != nullptr;
    stack_ref ref;
    // Checks the words per kind and picks the name word: for TMPL_IF, TMPL_UNLESS, TMPL_UDF and
    // TMPL_BREAK a function call allows any number of arguments and the name is the function's;
    // TMPL_LOOP takes its last word, so flag words go before the loop name; TMPL_DECLARE takes its
    // first and leaves the check for exactly two words to template_declare.
    switch (kind) {
    case TMPL_VAR:
        if (params.size() != 1)
            fail(hasFn ? "Only one parameter are allowed for TMPL_var at line " : "Only one parameter are allowed at line ");
        ref.text = params[0].text;
        break;
    case TMPL_IF:
    case TMPL_UNLESS:
    case TMPL_UDF:
    case TMPL_BREAK:
        if (!hasFn && params.size() != 1) fail("Only one parameter are allowed at line ");
        ref.text = hasFn ? fnName : params[0].text;
        ref.fn = fn;
        break;
    case TMPL_LOOP:
        if (hasFn) fail("Cannot use TMPL_loop with function at line ");
        ref.text = params.back().text;
        break;
    case TMPL_INCLUDE:
        if (hasFn) fail("Cannot use TMPL_include with function at line ");
        if (params.size() != 1) fail("Only one parameter are allowed at line ");
        ref.text = params[0].text;
        break;
    case TMPL_DECLARE:
        if (hasFn) fail("Cannot use TMPL_declare with function at line ");
        ref.text = params[0].text;
        break;
    default:
        throw std::logic_error("Error in template_text::parse_param_string NO SUCH TYPE: " + token2str(kind));
    }
    // Hashed once here so that binding can look the name up for each row without hashing it again.
    ref.textHash = Hasher()(ref.text);
    ref.params = std::move(params);

    std::unique_ptr<t_template> node;
    switch (kind) {
    case TMPL_VAR:
        node.reset(new template_var(fn));
        break;
    case TMPL_IF:
    case TMPL_UNLESS:
    case TMPL_LOOP: {
        // Made before the node, so a block nested too deep fails before anything is built.
        const parse_scope inner = nested_scope();
        if (kind == TMPL_LOOP) {
            bool loopVars = loopContextVars;
            bool loopGlobals = globalVars;
            for (const function_param_data& p : ref.params) {
                // A flag word only turns a setting away from this text's own setting; a flag that
                // names the current setting is ignored. The flag words stay in ref.params.
                if (p.text == (loopContextVars ? "__NO_CONTEXT_VARS__" : "__CONTEXT_VARS__"))
                    loopVars = !loopContextVars;
                if (p.text == (globalVars ? "__NO_GLOBAL_VARS__" : "__GLOBAL_VARS__")) loopGlobals = !globalVars;
            }
            node.reset(new template_loop(fnFactory, line, column, tabWidth, reservedFlag, strict, loopVars,
                                         loopGlobals, includeDirs, fileOpener, inner));
        } else {
            node.reset(new template_if(fnFactory, line, column, tabWidth, reservedFlag, strict, loopContextVars,
                                       globalVars, kind == TMPL_IF, includeDirs, fileOpener, inner));
        }
        // The body parse continues from just past this tag's '>' and moves this text's position to
        // just past the tag that ended the body.
        const parse_result r = node->parse_block(it, end);
        it = r.position;
        line = r.line;
        column = r.column;
        // Any other ending, including the end of the text (kind 0), goes to fatal_parsing_error,
        // after the node is freed.
        if (r.token != kind) {
            node.reset();
            fatal_parsing_error(kind, r.token);
        }
        break;
    }
    case TMPL_UDF:
        node.reset(new template_udf(ref, globalVars));
        break;
    case TMPL_BREAK:
        node.reset(new template_break(ref, globalVars));
        break;
    case TMPL_DECLARE:
        node.reset(new template_declare(ref));
        break;
    case TMPL_INCLUDE:
        node = include_file(ref.text);
        break;
    default:
        break;
    }
    // The unique_ptr keeps ownership until push_back has succeeded; from then on the block in this
    // text's list holds the node.
    ref.node = node.get();
    blocks.push_back(std::move(ref));
    node.release();
}

// Resolves name to a path, applies the three include limits, loads the file and parses it into a
// new include node whose scope carries the path.
std::unique_ptr<t_template> template_text::include_file(const std::string& name) {
    std::string path;
    check_include_file(name, path);
    const std::string at = " at line " + format_decimal(line) + " column " + format_decimal(column) + ".";
    // A file that includes itself, directly or through others, would recurse
    // without end; a long chain of distinct files, or many of them, could blow up
    // the parse just as well.
    if (std::find(scope.includeChain.begin(), scope.includeChain.end(), path) != scope.includeChain.end())
        throw std::logic_error("TMPL_INCLUDE: file '" + path + "' includes itself" + at);
    // The chain counts only the enclosing included files, not block bodies; the combined depth of
    // both is bounded in nested_scope.
    if (scope.includeChain.size() >= static_cast<std::size_t>(kMaxIncludeDepth))
        throw std::logic_error("TMPL_INCLUDE: file '" + path + "' nested deeper than " +
                               format_decimal(kMaxIncludeDepth) + " includes" + at);
    // nested_scope also checks the combined block and include depth before the count is read.
    parse_scope inner = nested_scope();
    if (*inner.includeCount >= kMaxIncludes)
        throw std::logic_error("TMPL_INCLUDE: file '" + path + "' is one include too many (at most " +
                               format_decimal(static_cast<int>(kMaxIncludes)) + " per template)" + at);
    // Counted before the file is loaded, so an include that then fails still uses up its place.
    ++*inner.includeCount;
    inner.includeChain.push_back(path);

    // A loader made here is marked as this text's own through ownLoader; template_include receives
    // the same loader, so includes inside the file reuse it.
    if (fileOpener == nullptr) {
        fileOpener = new loader_base;
        ownLoader = true;
    }
    fileOpener->load_file(path);
    // Includes inside the file load into the same loader: scan a copy.
    const std::string text = *fileOpener->get_data();
    std::unique_ptr<t_template> node(new template_include(fnFactory, tabWidth, reservedFlag, strict,
                                                          loopContextVars, globalVars, includeDirs, fileOpener,
                                                          inner));
    // The result of parse_block is not inspected here.
    node->parse_block(text.begin(), text.end());
    return node;
}

}  // namespace template_parser_ns
