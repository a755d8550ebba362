// Helpers for the template engine tests: data trees from a compact text, and one
// call that parses, binds and renders a template.
#ifndef KORVELIN_TESTS_TEMPLATE_PARSER_TEMPLATE_TEST_UTIL_H
#define KORVELIN_TESTS_TEMPLATE_PARSER_TEMPLATE_TEST_UTIL_H

#include <memory>
#include <string>
#include <vector>

#include "param_data.h"
#include "loader_base.h"
#include "udf_fn_factory.h"

namespace template_test {

// A HASH built from "name=text;rows=[a=1;b=2|a=3];empty=[]": ';' separates
// entries, a value in brackets is an ARRAY of HASH rows separated by '|', and
// "name=[]" is an empty ARRAY.
std::unique_ptr<template_parser_ns::param_data> Data(const std::string& spec);

// A registry of functions that show how they were called: "ECHO" (one argument,
// given back as it is), "PAIR" (two: "a+b"), "TRIPLE" (three: "a+b+c"), "JOIN"
// (any number: joined with '|' in brackets), "BAD" (an arity code of 7) and
// "COUNT" (the number of its calls so far).
// Its destructor deletes them.
class TestFunctions {
public:
    TestFunctions();
    ~TestFunctions();
    template_parser_ns::udf_fn_factory* get() { return factory.get(); }

private:
    std::unique_ptr<template_parser_ns::udf_fn_factory> factory;
};

struct Options {
    template_parser_ns::udf_fn_factory* factory = nullptr;  // null: the standard functions
    bool strict = true;
    bool loopContextVars = false;
    bool globalVars = false;
    int tabWidth = 9;
    std::vector<std::string> includeDirs;
    template_parser_ns::loader_base* loader = nullptr;  // null: the engine's own
};

// Parses `tmpl`, binds it to Data(data) and renders it; a std::logic_error from any
// step gives "error: " + its message.
std::string Render(const std::string& tmpl, const std::string& data = "", const Options& options = Options());

// The message of the std::logic_error that parsing `tmpl` throws, or "no error".
std::string ParseError(const std::string& tmpl, const Options& options = Options());

}  // namespace template_test

#endif
