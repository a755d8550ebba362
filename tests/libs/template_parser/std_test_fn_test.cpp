/*
 * Tests the six character-class test functions (email, alpha, alnum, num, int, float) through the
 * udf_fn interface: param with a vector of arguments, then handler, then result. result is "1"
 * when every argument passes and empty otherwise. check also requires accept_params to return 3
 * for each.
 */
#include "std_test_fn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace s = template_parser_std_fn_ns;
using template_parser_ns::udf_fn;
typedef std::vector<std::string> Args;

// Calls follow the engine's order: param, handler, result.
std::string call(udf_fn& fn, Args args) {
    fn.param(args);
    fn.handler();
    return fn.result();
}

std::string show(const Args& args) {
    std::string out = "(";
    // Quotes each argument for failure messages: {"a", "b"} shows as ("a", "b").
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", \"" : "\"") + args[i] + "\"";
    return out + ")";
}

struct Case {
    Args args;
    bool passes;
};

void check(udf_fn& fn, const std::vector<Case>& cases) {
    EXPECT_EQ(3, fn.accept_params());
    for (const auto& c : cases) EXPECT_EQ(c.passes ? "1" : "", call(fn, c.args)) << "arguments " << show(c.args);
}

// What all six share: no arguments or only empty ones pass; one failing argument
// anywhere fails the call.
TEST(StdTestFnTest, CommonRules) {
    s::udf_is_email email;
    s::udf_is_alpha alpha;
    s::udf_is_alnum alnum;
    s::udf_is_num num;
    s::udf_is_int integer;
    s::udf_is_float real;
    udf_fn* all[] = {&email, &alpha, &alnum, &num, &integer, &real};
    for (udf_fn* fn : all) {
        SCOPED_TRACE(typeid(*fn).name());
        // Shared cases: an empty list or empty strings pass, while a '#' or a byte of 0x80 in any
        // argument fails the whole call.
        check(*fn, {{{}, true}, {{""}, true}, {{"", ""}, true}, {{"1", "#", "1"}, false}, {{"#", ""}, false},
                    {{"", "\x80"}, false}});
    }
    // For num an empty argument among digits still passes, while one letter fails the whole call.
    check(num, {{{"1", "x", "2"}, false}, {{"1", "", "2"}, true}});
}

TEST(StdTestFnTest, IsAlpha) {
    s::udf_is_alpha fn;
    // Only ASCII letters pass. Bytes above 0x7F, digits, blanks and '_' all fail.
    check(fn, {{{"abcXYZ"}, true}, {{"a", "B"}, true}, {{"a1"}, false}, {{"a b"}, false}, {{"\xC3\xA9"}, false},
               {{"\xE9t\xE9"}, false}, {{"_"}, false}});
}

TEST(StdTestFnTest, IsAlnum) {
    s::udf_is_alnum fn;
    check(fn, {{{"abc123"}, true}, {{"007"}, true}, {{"a_b"}, false}, {{"a b"}, false}, {{"-1"}, false},
               {{"\xD0\xB0"}, false}});
}

TEST(StdTestFnTest, IsNum) {
    s::udf_is_num fn;
    check(fn, {{{"0"}, true}, {{"0123456789"}, true}, {{"-1"}, false}, {{"1.5"}, false}, {{"+1"}, false},
               {{"1 "}, false}});
}

TEST(StdTestFnTest, IsInt) {
    s::udf_is_int fn;
    // A sign may appear only first, so a sign alone or followed by digits passes. Any other
    // character fails.
    check(fn, {{{"+"}, true},
               {{"-"}, true},
               {{"-0"}, true},
               {{"007"}, true},
               {{"+42"}, true},
               {{"+-1"}, false},
               {{"1-"}, false},
               {{"12a"}, false},
               {{" 1"}, false},
               {{"1.0"}, false}});
}

TEST(StdTestFnTest, IsEmail) {
    s::udf_is_email fn;
    // A character test, not an address parser: letters, digits, '_', '.', '-' and at most one '@'
    // per argument pass, in any position.
    check(fn, {{{"user@example.com"}, true},
               {{"plain"}, true},
               {{"@"}, true},
               {{"@start"}, true},
               {{"end@"}, true},
               {{"."}, true},
               {{"-"}, true},
               {{"a_b.c-d@e"}, true},
               {{"a@b", "c@d"}, true},
               {{"a@b@c"}, false},
               {{"@@"}, false},
               {{"a b@c"}, false},
               {{"a+b@c"}, false},
               {{"\xE9@x"}, false}});
}

TEST(StdTestFnTest, IsFloatGrammar) {
    s::udf_is_float fn;
    // Accepted strings are not always numbers. A lone sign, repeated exponent letters or a
    // trailing sign after exponent digits pass. A leading '.' or 'e', a second '.', a '.' after an
    // exponent, or two signs in a row fail.
    check(fn, {
                  {{"0"}, true},      {{"+"}, true},       {{"-"}, true},      {{"1."}, true},
                  {{"1.5"}, true},    {{"-1.5e+3"}, true}, {{"1E5"}, true},    {{"-1e-5"}, true},
                  {{"1e"}, true},     {{"1ee5"}, true},    {{"12e3e4"}, true}, {{"1e5-"}, true},
                  {{"+E"}, true},     {{"-."}, true},      {{"1.e5"}, true},   {{".5"}, false},
                  {{"E5"}, false},    {{"1+5"}, false},    {{"+-1"}, false},   {{"--1"}, false},
                  {{"5.-1"}, false},  {{"1e+-5"}, false},  {{"1e5+3-"}, false}, {{"1e3.5"}, false},
                  {{"1e.5"}, false},  {{"1.2.3"}, false},  {{"1.5e3."}, false}, {{"1 "}, false},
                  {{"1,5"}, false},   {{"0x10"}, false},
              });
}

// A TMPL_VAR naming a test function hands its value to the one-string param, which
// changes nothing: the handler tests the last vector call's arguments, or none.
TEST(StdTestFnTest, OneStringParamChangesNothing) {
    s::udf_is_num fresh;
    // A fresh object has no arguments held, so it passes whatever the one-string param was given.
    fresh.param(std::string("not a number"));
    fresh.handler();
    EXPECT_EQ("1", fresh.result());

    s::udf_is_num used;
    EXPECT_EQ("", call(used, Args{"x"}));
    used.param(std::string("5"));
    used.param(std::string("5"), std::string("6"));
    used.param(std::string("5"), std::string("6"), std::string("7"));
    used.handler();
    EXPECT_EQ("", used.result());
}

}  // namespace
