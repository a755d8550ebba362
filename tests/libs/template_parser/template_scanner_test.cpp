// The scanner, the tag parameters and the block structure of template_text:
// which texts are tags, the blocks they make, and the exact parse errors.
#include "template_text.h"

#include <gtest/gtest.h>

#include <string>

#include "template_test_util.h"

namespace {

using template_parser_ns::template_text;
using template_test::Options;
using template_test::ParseError;
using template_test::Render;

// Strict off: malformed tag words are kept as plain text instead of throwing, though parameter
// errors still throw.
Options Lenient() {
    Options o;
    o.strict = false;
    return o;
}

// Each template renders against x=1, y=2 and rows holding two hashes with a=a and a=b. Tag names
// match in any letter case, and only a '<' directly followed by TMPL_ can start a tag. At the top
// level a stray closing tag or TMPL_ELSE ends the output, and so does a tag cut off by the end of
// input ("x<TMPL_" gives "x"). A newline after TMPL_VAR is a syntax error, while a tab, a comma or
// no gap at all before the parameter is accepted.
TEST(TemplateScanner, TagsAndText) {
    static const struct {
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"<TMPL_VAR x>", "1"},
        {"<tmpl_var x>", "1"},
        {"<TmPl_VaR x>", "1"},
        {"<TMPL_VAR x><TMPL_VAR y>", "12"},
        {"< TMPL_VAR x>", "< TMPL_VAR x>"},
        {"a<<TMPL_VAR x>", "a<1"},
        {"a</TMPL_IF<b>", "a</TMPL_IF<b>"},
        {"<TMPL>", "<TMPL>"},
        {"<TMPX_VAR x>", "<TMPX_VAR x>"},
        {"</T>", "</T>"},
        {"x<TMPL_", "x"},
        {"x<", "x"},
        {"<TMPL_VAR x y", "1"},
        {"x</TMPL_IF>y", "x"},
        {"a</TMPL_LOOP>b", "a"},
        {"a<TMPL_ELSE>b", "a"},
        {"<TMPL_VAR\nx>", "error: Syntax error in <TMPL_VAR at line 1 column 10."},
        {"<TMPL_UNLESS\ty>yes</TMPL_UNLESS>", ""},
        {"<TMPL_UNLESS,z>yes</TMPL_UNLESS>", "yes"},
        {"<TMPL_LOOProws><TMPL_VAR a></TMPL_LOOP>", "ab"},
        {"<TMPL_IF x>[<TMPL_VAR y>]</TMPL_IF>!", "[2]!"},
        {"<TMPL_VAR x >", "1"},
        {"<TMPL_VAR  , x ,>", "1"},
        {"<TMPL_VAR 'x'>", "1"},
        {"<TMPL_VAR x>\r\n<TMPL_VAR y>", "1\r\n2"},
    };
    for (const auto& c : cases) {
        // Default options: strict mode with the standard functions. An error arrives as "error: "
        // plus the message, so one failing case does not stop the loop.
        EXPECT_EQ(Render(c.tmpl, "x=1;y=2;rows=[a=a|a=b]"), c.expected) << "template: " << c.tmpl;
    }
}

// Either quote kind delimits a constant. \n, \a, \b, \r, \t and the matching quote are unescaped.
// Any other backslash pair drops both characters: 'a\xb', 'a\\b' and 'a\>b' all give "ab", as does
// \" inside single quotes. Spaces, commas, newlines, brackets, '>' and tag text stay literal
// inside quotes.
TEST(TemplateScanner, ConstantsAndEscapes) {
    // A declared constant shows the text the parameter parser made of it.
    static const struct {
        const char* constant;
        const char* expected;
    } cases[] = {
        {"'ab'", "ab"},
        {"\"ab\"", "ab"},
        {"''", ""},
        {"'a\\nb'", "a\nb"},
        {"'\\a\\b\\r\\t'", "\a\b\r\t"},
        {"'a\\'b'", "a'b"},
        {"\"a\\\"b\"", "a\"b"},
        {"'a\\xb'", "ab"},
        {"'a\\\\b'", "ab"},
        {"'a\\>b'", "ab"},
        {"'a\\\"b'", "ab"},
        {"'a\"b'", "a\"b"},
        {"'a b,c\n(d)>e'", "a b,c\n(d)>e"},
        {"'<TMPL_VAR x>'", "<TMPL_VAR x>"},
    };
    for (const auto& c : cases) {
        // The constant becomes the value of the declared name v, which TMPL_VAR prints, so the
        // output is exactly what the parameter parser made of the constant.
        const std::string tmpl = std::string("<TMPL_DECLARE 'v' ") + c.constant + "><TMPL_VAR v>";
        EXPECT_EQ(Render(tmpl, "x=1"), c.expected) << "template: " << tmpl;
    }
}

// Uses the test registry against a=1, b=2, c=3. Arguments may be separated by spaces, commas or
// both, and empty fields between commas are skipped. A closing quote ends a word even with no
// separator, so JOIN('ab'c) gets two arguments. Bare words outside the brackets also become
// arguments, and the function name may sit inside the brackets. An empty call is a parse error.
// ECHO given two arguments fails only when rendered.
TEST(TemplateScanner, ArgumentWords) {
    template_test::TestFunctions fns;
    Options o;
    o.factory = fns.get();
    static const struct {
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"<TMPL_UDF JOIN(a,,b)>", "[1|2]"},
        {"<TMPL_UDF JOIN( a , b )>", "[1|2]"},
        {"<TMPL_UDF a b JOIN(c)>", "[1|2|3]"},
        {"<TMPL_UDF a (JOIN b)>", "[1|2]"},
        {"<TMPL_UDF (JOIN)>", "error: Need at least one parameter at line 1 column 18"},
        {"<TMPL_UDF JOIN()>", "error: Need at least one parameter at line 1 column 18"},
        {"<TMPL_UDF JOIN('ab'c)>", "[ab|3]"},
        {"<TMPL_UDF JOIN('a''b')>", "[a|b]"},
        {"<TMPL_UDF JOIN('a' \"\" c)>", "[a||3]"},
        {"<TMPL_UDF JOIN(a)  \t>", "[1]"},
        {"<TMPL_UDF 'x' ('JOIN' b)>", "[x|2]"},
        {"<TMPL_UDF JOIN(a<b)>", "[]"},
        {"<TMPL_UDF ECHO(a)>", "1"},
        {"<TMPL_UDF ECHO('a')>", "a"},
        {"<TMPL_VAR ECHO(c)>", "3"},
        {"<TMPL_IF ECHO(a b)>yes</TMPL_IF>", "error: Attempt to call function with more than 1 parameter."},
        {"<TMPL_IF JOIN(a b)>yes</TMPL_IF>", "yes"},
    };
    for (const auto& c : cases) {
        // o points at fns's factory, which lives until the end of this test.
        EXPECT_EQ(Render(c.tmpl, "a=1;b=2;c=3", o), c.expected) << "template: " << c.tmpl;
    }
}

// Strict-mode parse messages. Columns are 1-based and point at the character that ended the scan,
// and the message quotes only the text read before it: in "<TMPL_XYZ>" the 'X' at column 7 fails
// after "<TMPL_". A '\r' counts as an ordinary column, not a line break. For a missing parameter
// or a missing closing tag, the column is the one just past the tag or the input. From column 1 a
// tab moves the next character to column 1 plus the tab width (9 here), so in "\tc<TMPL_VARx>" the
// 'x' is at column 20.
TEST(TemplateScanner, ParseErrorsAreExact) {
    // "<TMPL_VAR " (10 characters) plus 115 plus ">" makes 126, the longest tag strict mode
    // accepts. tag127 is one longer, fails at column 127 and quotes its first 126 characters.
    const std::string name115(115, 'n');
    const std::string tag126 = "<TMPL_VAR " + name115 + ">";
    const std::string tag127 = "<TMPL_VAR " + name115 + "n>";
    ASSERT_EQ(tag126.size(), 126u);
    template_test::TestFunctions fns;
    static const struct {
        std::string tmpl;
        std::string expected;
        bool own;  // with the test functions instead of the standard ones
    } cases[] = {
        {"<TMPL_VA x>", "Syntax error in <TMPL_VA at line 1 column 9.", false},
        {"</TMPL_VAR>", "Syntax error in </TMPL_ at line 1 column 8.", false},
        {"<TMPL_ELSE >", "Syntax error in <TMPL_ELSE at line 1 column 11.", false},
        {"<TMPL_XYZ>", "Syntax error in <TMPL_ at line 1 column 7.", false},
        {"<TMPL_VARx>", "Syntax error in <TMPL_VAR at line 1 column 10.", false},
        {"<TMPL_VAR\tx>", "Syntax error in <TMPL_VAR at line 1 column 10.", false},
        {"<TMPL_COMMENT x>", "Syntax error in <TMPL_COM at line 1 column 10.", false},
        {"<TMPL_CX>", "Syntax error in <TMPL_C at line 1 column 8.", false},
        {"</TMPL_CX>", "Syntax error in </TMPL_C at line 1 column 9.", false},
        {"</TMPL_COM>", "Syntax error in </TMPL_CO at line 1 column 10.", false},
        // A NUL byte after a word that never completes is a character like any other.
        {std::string("</TMPL_CO\0>", 11), "Syntax error in </TMPL_CO at line 1 column 10.", false},
        {std::string("<TMPL_COM\0>", 11), "Syntax error in <TMPL_COM at line 1 column 10.", false},
        {"</TMPL_IFx>", "Syntax error in </TMPL_IF at line 1 column 10.", false},
        {"<TMPL_VAR y>xx<TMPL_VARx>", "Syntax error in <TMPL_VAR at line 1 column 24.", false},
        {"ab\n\tc<TMPL_VARx>", "Syntax error in <TMPL_VAR at line 2 column 20.", false},
        {"\r<TMPL_VARx>", "Syntax error in <TMPL_VAR at line 1 column 11.", false},
        {tag126, "no error", false},
        {tag127, "Syntax error in " + tag127.substr(0, 126) + " at line 1 column 127.", false},
        {"<TMPL_UDF JOIN(c'ab')>", "Syntax error in parameter name at line 1 column 17", true},
        {"<TMPL_UDF JOIN(a)(b)>", "Extra left bracket at line 1 column 18", true},
        {"<TMPL_UDF JOIN(a))>", "Unbalanced right bracket at line 1 column 18", true},
        {"<TMPL_UDF a)>", "Unbalanced right bracket at line 1 column 12", true},
        {"<TMPL_UDF JOIN(a>", "Unbalanced left bracket at line 1 column 17", true},
        {"<TMPL_UDF JOIN(a) b>", "Syntax error at line 1 column 20", true},
        {"<TMPL_UDF JOIN(a)\n>", "Syntax error at line 2 column 1", true},
        {"<TMPL_UDF JOIN(a),>", "Syntax error at line 1 column 19", true},
        {"<TMPL_VAR a\\b>", "Quoting allowed only in constants at line 1 column 12", true},
        {"<TMPL_UDF nofn(a)>", "Line 1 column 15: User defined function `nofn' not exist in this factory.", true},
        {"<TMPL_UDF x (nofn)>", "Line 1 column 18: User defined function `nofn' not exist in this factory.", true},
        {"<TMPL_UDF urlescape(a)>", "Line 1 column 20: User defined function `urlescape' not exist in this factory.",
         false},
        {"<TMPL_VAR >", "Need at least one parameter at line 1 column 12", false},
        {"<TMPL_VAR ''>", "no error", false},
        {"<TMPL_VAR a b>", "Only one parameter are allowed at line 1 column 15", false},
        {"<TMPL_VAR x", "Need at least one parameter at line 1 column 12", false},
        {"<TMPL_VAR 'x", "Need at least one parameter at line 1 column 13", false},
        {"<TMPL_VAR ECHO(a b)>", "Only one parameter are allowed for TMPL_var at line 1 column 21", true},
        {"<TMPL_IF a b>x</TMPL_IF>", "Only one parameter are allowed at line 1 column 14", false},
        {"<TMPL_UDF a b>", "Only one parameter are allowed at line 1 column 15", false},
        {"<TMPL_BREAKS x>", "Only one parameter are allowed at line 1 column 16", false},
        {"<TMPL_INCLUDE a b>", "Only one parameter are allowed at line 1 column 19", false},
        {"<TMPL_LOOP ECHO(a)>x</TMPL_LOOP>", "Cannot use TMPL_loop with function at line 1 column 20", true},
        {"<TMPL_INCLUDE ECHO(a)>", "Cannot use TMPL_include with function at line 1 column 23", true},
        {"<TMPL_DECLARE b ECHO(a)>", "Cannot use TMPL_declare with function at line 1 column 25", true},
        {"<TMPL_DECLARE a>", "TMPL_declare accept ONLY 2 parameters!", false},
        {"<TMPL_DECLARE a b c>", "TMPL_declare accept ONLY 2 parameters!", false},
        {"<TMPL_IF x>a</TMPL_LOOP>c", "Fatal: Logic error near at line 1 column 25. Expected /TMPL_IF, but found /TMPL_LOOP.",
         false},
        {"<TMPL_IF x>a<TMPL_VAR y>b",
         "Fatal: Logic error near at line 1 column 26. Expected /TMPL_IF, but found /Ouch! This should NOT happened!.",
         false},
        {"<TMPL_IF x>a<TMPL_IF y>b</TMPL_IF>c",
         "Fatal: Logic error near at line 1 column 36. Expected /TMPL_IF, but found /Ouch! This should NOT happened!.",
         false},
        {"<TMPL_LOOP x>a<TMPL_ELSE>b</TMPL_LOOP>c",
         "Fatal: Logic error near at line 1 column 26. Expected /TMPL_LOOP, but found /TMPL_ELSE.", false},
        {"<TMPL_IF x>a<TMPL_ELSE>b<TMPL_ELSE>c</TMPL_IF>d",
         "Fatal: Logic error near at line 1 column 36. Expected /TMPL_IF, but found /TMPL_ELSE.", false},
        {"<TMPL_UNLESS x>a</TMPL_IF>",
         "Fatal: Logic error near at line 1 column 27. Expected /TMPL_UNLESS, but found /TMPL_IF.", false},
        {"<TMPL_IF x>",
         "Fatal: Logic error near at line 1 column 12. Expected /TMPL_IF, but found /Ouch! This should NOT happened!.",
         false},
        {"<TMPL_IF a>\n<TMPL_VARx></TMPL_IF>", "Syntax error in <TMPL_VAR at line 2 column 10.", false},
        {"<TMPL_LOOP a>\n\n  </TMPL_LOOP><TMPL_VAR>", "Syntax error in <TMPL_VAR at line 3 column 24.", false},
    };
    for (const auto& c : cases) {
        // A fresh Options per case sets the test factory only for own cases. The others use the
        // standard functions, which is why urlescape is reported as not existing only when the
        // test factory is set.
        Options o;
        if (c.own) o.factory = fns.get();
        EXPECT_EQ(ParseError(c.tmpl, o), c.expected) << "template: " << c.tmpl;
    }
}

TEST(TemplateScanner, TabWidthMovesTheColumn) {
    Options o;
    o.tabWidth = 4;
    // With width 4 the tab puts 'c' at column 5 and '<' at 6, so the 'x' after the 9-character
    // <TMPL_VAR is at 15 instead of 20.
    EXPECT_EQ(ParseError("ab\n\tc<TMPL_VARx>", o), "Syntax error in <TMPL_VAR at line 2 column 15.");
}

TEST(TemplateScanner, LenientModeKeepsMalformedTagsAsText) {
    static const char* const cases[] = {
        "<TMPL_VA x>", "</TMPL_VAR>", "<TMPL_ELSE >", "<TMPL_XYZ>", "a<TMPL_ELSx>b", "<TMPL_VARx>", "</TMPL_IFx>",
        "<TMPL_COMMENT x>", "</TMPL_COM>",
    };
    // Each malformed tag comes back byte for byte, including trailing text after it.
    for (const char* c : cases) EXPECT_EQ(Render(c, "x=1", Lenient()), c) << "template: " << c;
    // The explicit length keeps the NUL and the byte after it, which a plain char* literal would
    // cut off at the NUL.
    for (const std::string& c : {std::string("a</TMPL_CO\0b", 12), std::string("a<TMPL_COM\0b", 12)})
        EXPECT_EQ(Render(c, "x=1", Lenient()), c) << "template with a NUL: " << c;
    // Malformed text does not hide the tags around it.
    EXPECT_EQ(Render("<TMPL_VA x><TMPL_VAR x>", "x=1", Lenient()), "<TMPL_VA x>1");
    // No length limit without strict mode.
    const std::string name(300, 'n');
    // A 300-character name is far past strict mode's 126-character tag limit and is still
    // accepted.
    EXPECT_EQ(Render("<TMPL_VAR " + name + ">", name + "=long", Lenient()), "long");
    // Parameter errors stay errors.
    EXPECT_EQ(Render("<TMPL_VAR a b>", "", Lenient()), "error: Only one parameter are allowed at line 1 column 15");
}

TEST(TemplateScanner, TopLevelStopsAtAStrayClosingTag) {
    // Null factory, tab width 9, strict. The top level stops at the stray closing tag, leaving one
    // text block "x" with no node, and "<TMPL_VAR z>" is never turned into a block.
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("x</TMPL_IF>y<TMPL_VAR z>");
    ASSERT_EQ(t.blocks.size(), 1u);
    EXPECT_EQ(t.blocks[0].text, "x");
    EXPECT_EQ(t.blocks[0].node, nullptr);
}

// Blocks alternate text and tag, starting and ending with a text block, so two adjacent tags give
// five blocks with empty texts at 0, 2 and 4. A tag block's text is the variable name or the
// unquoted constant, and isVariable tells the two apart.
TEST(TemplateScanner, BlockListAlternatesTextAndTags) {
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_VAR a><TMPL_VAR 'b'>");
    ASSERT_EQ(t.blocks.size(), 5u);
    EXPECT_EQ(t.blocks[1].text, "a");
    ASSERT_EQ(t.blocks[1].params.size(), 1u);
    EXPECT_TRUE(t.blocks[1].params[0].isVariable);
    EXPECT_EQ(t.blocks[3].text, "b");
    EXPECT_FALSE(t.blocks[3].params[0].isVariable);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(t.blocks[i].text, "") << i;
        EXPECT_EQ(t.blocks[i].node, nullptr) << i;
    }

    template_text empty(nullptr, 1, 1, 9, false, true, false, false);
    const std::string none;
    // An empty range returns TOKEN_NONE and still leaves one empty text block.
    const template_parser_ns::parse_result r = empty.parse_block(none.begin(), none.end());
    EXPECT_EQ(r.token, template_parser_ns::TOKEN_NONE);
    EXPECT_EQ(empty.blocks.size(), 1u);
}

TEST(TemplateScanner, FunctionsAreResolvedIntoTheBlocks) {
    // A single-argument function in TMPL_VAR keeps the argument as block text and moves the
    // function onto the template_var node, leaving the block's fn null. TMPL_IF keeps the function
    // name as text and fn on the block, with both arguments in params. TMPL_LOOP with three words
    // keeps the last one, "c", as text and all three as params.
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    template_parser_ns::udf_fn* escape = t.get_fn_factory()->get("HTMLESCAPE");
    t.parse("<TMPL_VAR HTMLESCAPE(x)><TMPL_IF IN_SET(a b)>1</TMPL_IF><TMPL_LOOP a b c>2</TMPL_LOOP>");
    ASSERT_EQ(t.blocks.size(), 7u);
    EXPECT_EQ(t.blocks[1].text, "x");
    EXPECT_EQ(t.blocks[1].fn, nullptr);
    EXPECT_EQ(static_cast<template_parser_ns::template_var*>(t.blocks[1].node)->fn, escape);
    EXPECT_EQ(t.blocks[3].text, "IN_SET");
    EXPECT_EQ(t.blocks[3].fn, t.get_fn_factory()->get("IN_SET"));
    ASSERT_EQ(t.blocks[3].params.size(), 2u);
    EXPECT_EQ(t.blocks[3].params[1].text, "b");
    EXPECT_EQ(t.blocks[5].text, "c");
    EXPECT_EQ(t.blocks[5].params.size(), 3u);
}

TEST(TemplateScanner, NodeKinds) {
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.parse("<TMPL_VAR a><TMPL_IF a>x</TMPL_IF><TMPL_UNLESS a>x</TMPL_UNLESS><TMPL_LOOP a>x</TMPL_LOOP>"
            "<TMPL_UDF HTMLESCAPE(a)><TMPL_DECLARE a b><TMPL_BREAK ISTRUE(a)>");
    // Expected get_type values for the tags in order VAR, IF, UNLESS, LOOP, UDF, DECLARE, BREAK,
    // at the odd block indexes 1 to 13.
    const int kinds[] = {1, 2, 4, 5, 6, 8, 9};
    ASSERT_EQ(t.blocks.size(), 15u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t.blocks[2 * i + 1].node->get_type(), kinds[i]) << i;
    EXPECT_EQ(t.get_type(), 0);
    EXPECT_EQ(template_parser_ns::token2str(template_parser_ns::TMPL_UNLESS), "TMPL_UNLESS");
    // The same fallback text appears in the logic-error messages above when a block ends without
    // its closing tag.
    EXPECT_EQ(template_parser_ns::token2str(static_cast<template_parser_ns::e_token_type>(12)),
              "Ouch! This should NOT happened!");
    // The most negative 32-bit int is written as -2147483647 - 1 because 2147483648 alone does not
    // fit in an int literal.
    EXPECT_EQ(template_parser_ns::format_decimal(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(template_parser_ns::format_decimal(0), "0");
}

TEST(TemplateScanner, BaseParseBlockThrows) {
    // Calling parse_block on a template_var reaches a version that throws std::logic_error. If it
    // returns instead, FAIL marks the test as failed.
    template_parser_ns::template_var v(nullptr);
    const std::string s = "x";
    try {
        v.parse_block(s.begin(), s.end());
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "method parse must be defined");
    }
}

}  // namespace
