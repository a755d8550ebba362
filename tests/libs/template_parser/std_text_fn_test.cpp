/*
 * Tests the text functions (URL and HTML escaping, digit grouping, truth test, set membership,
 * href and form parameter builders) through the same param, handler, result sequence the template
 * engine uses. Each table runs through one object in order, so state carried between calls would
 * show up as a wrong later result; the last test checks that state directly.
 */
#include "std_text_fn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace s = template_parser_std_fn_ns;
using template_parser_ns::udf_fn;
typedef std::vector<std::string> Args;

// One call as the engine makes it: param, handler, result.
std::string call(udf_fn& fn, const std::string& arg) {
    fn.param(arg);
    fn.handler();
    return fn.result();
}
std::string call(udf_fn& fn, Args args) {
    fn.param(args);
    fn.handler();
    return fn.result();
}

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            // c >> 4 picks the high hex digit and c & 15 the low one, so byte 0x9B prints as \x9b.
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string printable(const Args& args) {
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", \"" : "\"") + printable(args[i]) + "\"";
    return out + ")";
}

struct OneArgCase {
    std::string input;
    std::string expected;
};

struct ArgsCase {
    Args args;
    std::string expected;
};

// All cases go through one object, in order, as a template's calls would.
void check_one_arg(udf_fn& fn, const std::vector<OneArgCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.expected, call(fn, c.input)) << "input \"" << printable(c.input) << "\"";
}
void check_args(udf_fn& fn, const std::vector<ArgsCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.expected, call(fn, c.args)) << "arguments " << printable(c.args);
}

TEST(UrlEscapeTest, Table) {
    s::urlescape fn;
    // Letters, digits, '-', '.' and '_' stay as they are, a blank becomes '+', every other byte
    // becomes %XX in upper-case hex, and NUL bytes are dropped.
    check_one_arg(fn, {
                          {"a b/c", "a+b%2Fc"},
                          {"~", "%7E"},
                          {"%+", "%25%2B"},
                          {"\xC3\xA9", "%C3%A9"},
                          {"*'()", "%2A%27%28%29"},
                          {"AZaz09-._", "AZaz09-._"},
                          {"  ", "++"},
                          {"", ""},
                          {std::string("\0\0", 2), ""},
                          {std::string("a\0b", 3), "ab"},
                          {"=&?#\n\x7F\x80\xFF", "%3D%26%3F%23%0A%7F%80%FF"},
                      });
}

TEST(HtmlEscapeTest, Table) {
    s::htmlescape fn;
    // Only ' < > " & are replaced, and & is replaced even when it already starts an entity, so
    // escaping twice changes the text again. NUL and bytes above 0x7F pass unchanged.
    check_one_arg(fn, {
                          {"it's 5 > 4", "it&#039;s 5 &gt; 4"},
                          {"'5", "&#039;5"},
                          {"a<b", "a&lt;b"},
                          {"\"&", "&quot;&amp;"},
                          {"=/ +%", "=/ +%"},
                          {"&amp;", "&amp;amp;"},
                          {std::string("a\0b", 3), std::string("a\0b", 3)},
                          {"\xC3\xA9\xFF", "\xC3\xA9\xFF"},
                          {"", ""},
                      });
}

TEST(NumFormatTest, Table) {
    s::num_format fn;
    // Commas go every three characters counted from the end, with no check for digits. A sign or a
    // '.' counts as a character, so -123 becomes -,123 and 12.5 becomes 1,2.5.
    check_one_arg(fn, {
                          {"1234567", "1,234,567"},
                          {"123456", "123,456"},
                          {"123", "123"},
                          {"12", "12"},
                          {"1", "1"},
                          {"1234", "1,234"},
                          {"-1234", "-1,234"},
                          {"-123", "-,123"},
                          {"+1000000", "+1,000,000"},
                          {"1234.56", "1,234,.56"},
                          {"12.5", "1,2.5"},
                          {"abcdefg", "a,bcd,efg"},
                          {"", ""},
                      });
}

TEST(IsTrueTest, LooksAtFirstByteOnly) {
    s::istrue fn;
    // The result is "1" when the first byte is '1', 'y', 'Y', 't' or 'T'; a leading blank or an
    // empty string gives empty.
    check_one_arg(fn, {
                          {"1", "1"},
                          {"10", "1"},
                          {"y", "1"},
                          {"Yesterday", "1"},
                          {"yes", "1"},
                          {"t", "1"},
                          {"True", "1"},
                          {"0", ""},
                          {"no", ""},
                          {"false", ""},
                          {" 1", ""},
                          {" yes", ""},
                          {"", ""},
                      });
}

TEST(InSetTest, Table) {
    s::value_in_set fn;
    // True when the first argument equals a later one, byte for byte over the full length and
    // case-sensitively, so an embedded NUL or trailing blank breaks the match; fewer than two
    // arguments give false.
    check_args(fn, {
                       {{}, ""},
                       {{"a"}, ""},
                       {{"", ""}, "1"},
                       {{"a", "b", "A"}, ""},
                       {{"a", "b", "a"}, "1"},
                       {{"b", "b"}, "1"},
                       {{"a ", "a"}, ""},
                       {{"x", "y", "z", "x", "q"}, "1"},
                       {{std::string("a\0", 2), "a"}, ""},
                   });
}

TEST(HrefParamTest, Table) {
    s::href_param fn;
    // Gives &name=value with both parts URL-escaped, and needs at least two arguments. An empty
    // value is kept only when a third argument is present and is empty or starts with 'n' or 'N'.
    // Arguments past the third are ignored.
    check_args(fn, {
                       {{"page", "2"}, "&page=2"},
                       {{"a b", "x&y=z"}, "&a+b=x%26y%3Dz"},
                       {{}, ""},
                       {{"n"}, ""},
                       {{"n", ""}, ""},
                       {{"n", "", "no"}, "&n="},
                       {{"n", "", "N"}, "&n="},
                       {{"n", "", ""}, "&n="},
                       {{"n", "", "yes"}, ""},
                       {{"n", "", "0"}, ""},
                       {{"n", "", "false"}, ""},
                       {{"n", "v", "yes", "ignored", "also"}, "&n=v"},
                       {{"~", "\xC3\xA9"}, "&%7E=%C3%A9"},
                   });
    // escape_string is also callable directly and escapes like urlescape.
    EXPECT_EQ("a+b%2Fc", fn.escape_string("a b/c"));
}

TEST(FormParamTest, Table) {
    s::form_param fn;
    // Name and value are HTML-escaped. A non-empty fourth argument replaces "hidden" unescaped.
    // The rule for empty values matches href_param.
    check_args(fn, {
                       {{"n", "v"}, "<input type=\"hidden\" name=\"n\" value=\"v\">"},
                       {{"a b", "x&y", "no", "text"}, "<input type=\"text\" name=\"a b\" value=\"x&amp;y\">"},
                       {{}, ""},
                       {{"n"}, ""},
                       {{"n", ""}, ""},
                       {{"n", "", "no"}, "<input type=\"hidden\" name=\"n\" value=\"\">"},
                       {{"n", "", ""}, "<input type=\"hidden\" name=\"n\" value=\"\">"},
                       {{"n", "", "yes"}, ""},
                       {{"n", "v", "yes", ""}, "<input type=\"hidden\" name=\"n\" value=\"v\">"},
                       {{"n", "v", "yes", "text", "fifth", "sixth"}, "<input type=\"text\" name=\"n\" value=\"v\">"},
                       {{"<n>", "'v'", "y", "a\"b"}, "<input type=\"a\"b\" name=\"&lt;n&gt;\" value=\"&#039;v&#039;\">"},
                   });
    // 40 is exactly the length of <input type="hidden" name="n" value="v">, so nothing is appended
    // after the '>'.
    EXPECT_EQ(40u, call(fn, Args{"n", "v"}).size());
    EXPECT_EQ("it&#039;s", fn.escape_string("it's"));
}

// A fresh object gives an empty result before any param call; a later call never
// carries text of an earlier one; the one-string param of an any-number function
// (a TMPL_VAR naming it) leaves the arguments of its last call.
TEST(StdTextFnStateTest, InitialStateAndCarryOver) {
    s::urlescape url;
    s::num_format num;
    s::htmlescape html;
    s::istrue truth;
    s::value_in_set in_set;
    s::href_param href;
    s::form_param form;
    udf_fn* all[] = {&url, &num, &html, &truth, &in_set, &href, &form};
    for (udf_fn* fn : all) {
        // Before any param call, handler leaves the result empty.
        fn->handler();
        EXPECT_EQ("", fn->result()) << typeid(*fn).name();
    }

    EXPECT_EQ("1", call(truth, "y"));
    EXPECT_EQ("", call(truth, "n"));

    EXPECT_EQ("&a=b", call(href, Args{"a", "b"}));
    // The one-string param leaves the held two arguments, so the same "&a=b" comes back.
    href.param(std::string("ignored"));
    href.handler();
    EXPECT_EQ("&a=b", href.result());
    // A one-argument vector replaces the held arguments, and too few arguments give empty.
    EXPECT_EQ("", call(href, Args{"only one"}));

    EXPECT_EQ("1", call(in_set, Args{"a", "a"}));
    in_set.param(std::string("x"));
    in_set.handler();
    EXPECT_EQ("1", in_set.result());

    EXPECT_EQ("<input type=\"t\" name=\"a\" value=\"b\">", call(form, Args{"a", "b", "", "t"}));
    EXPECT_EQ("", call(form, Args{"a"}));
    Args hidden{"a", "b"};
    // A named vector works the same as a temporary and replaces the single argument of the failed
    // call.
    form.param(hidden);
    form.handler();
    EXPECT_EQ("<input type=\"hidden\" name=\"a\" value=\"b\">", form.result());

    // Arity 0: the two-string param leaves the one argument already held.
    url.param(std::string("a b"));
    // The "a b" held from the one-string call escapes to a+b.
    url.param(std::string("x"), std::string("y"));
    url.handler();
    EXPECT_EQ("a+b", url.result());
}

}  // namespace
