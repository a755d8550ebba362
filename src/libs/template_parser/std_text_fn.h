// The standard text functions of templates: URLESCAPE, NUM_FORMAT, HTMLESCAPE,
// ISTRUE, IN_SET, HREF_PARAM and FORM_PARAM.
#ifndef KORVELIN_TEMPLATE_PARSER_STD_TEXT_FN_H
#define KORVELIN_TEMPLATE_PARSER_STD_TEXT_FN_H

#include <cstdint>
#include <string>
#include <vector>

#include "udf_fn.h"

namespace template_parser_std_fn_ns {

// Every class keeps the arguments of its last overridden `param` call and the
// result of its last handler() call; the overloads it does not override change
// nothing. Texts are byte strings. None of them throws (beyond std::bad_alloc).

// Escapes and tests of one text, shared by the one-argument functions below.
void append_url_escaped(std::string& out, const std::string& text);
void append_html_escaped(std::string& out, const std::string& text);
void append_truth(std::string& out, const std::string& text);

// A one-argument function: handler() empties the result and appends the
// Transform of the text last handed to the one-string `param`.
template <void (*Transform)(std::string& out, const std::string& text)>
class text_transform_fn : public template_parser_ns::udf_fn {
public:
    using udf_fn::param;
    void param(const std::string& text) override { input = text; }
    int accept_params() override { return ONE_PARAM; }
    void handler() override {
        result_text.clear();
        Transform(result_text, input);
    }
    const std::string& result() override { return result_text; }
    ~text_transform_fn() override {}

private:
    std::string result_text;
    std::string input;
};

// URLESCAPE: letters, digits, "-", "." and "_" copied, a blank becomes "+", NUL is
// dropped, every other byte becomes "%XX" (upper-case hex).
typedef text_transform_fn<append_url_escaped> urlescape;

// HTMLESCAPE: " & ' < > become &quot; &amp; &#039; &lt; &gt;; every other byte is
// copied.
typedef text_transform_fn<append_html_escaped> htmlescape;

// ISTRUE: "1" when the first byte is 1, y, Y, t or T; else empty.
typedef text_transform_fn<append_truth> istrue;

// NUM_FORMAT (one argument): a "," between groups of three bytes counted from the
// right; every byte (sign, point, letter) counts as a digit: "1234567" ->
// "1,234,567", "-123" -> "-,123".
class num_format : public template_parser_ns::udf_fn {
public:
    num_format();
    using udf_fn::param;
    void param(const std::string& text) override;
    int accept_params() override;
    void handler() override;
    const std::string& result() override;
    ~num_format() override;

private:
    std::uint32_t group_size;
    char separator;
    std::string result_text;
    std::string input;
};

// IN_SET (any number): "1" when the first argument equals (bytewise) one of the
// others; else empty, also with fewer than two arguments.
class value_in_set : public template_parser_ns::udf_fn {
public:
    using udf_fn::param;
    void param(std::vector<std::string>& args) override;
    int accept_params() override;
    void handler() override;
    const std::string& result() override;
    ~value_in_set() override;

private:
    std::string result_text;
    std::vector<std::string> arguments;
};

// HREF_PARAM (name, value [, skip_if_empty]): "&" + URL escape of the name + "=" +
// URL escape of the value. Empty when the value is empty and skipping is on (the
// default; a third argument that is empty or starts with n/N turns it off), and
// with fewer than two arguments.
class href_param : public template_parser_ns::udf_fn {
public:
    href_param();
    using udf_fn::param;
    void param(std::vector<std::string>& args) override;
    int accept_params() override;
    void handler() override;
    const std::string& result() override;
    ~href_param() override;

    // The URL escape of `text` (as URLESCAPE).
    std::string escape_string(const std::string& text) const;

private:
    bool skip_if_empty;
    std::string result_text;
    std::string name;
    std::string value;
};

// FORM_PARAM (name, value [, skip_if_empty [, type]]):
// <input type="TYPE" name="NAME" value="VALUE"> with name and value HTML-escaped and
// the type copied as given ("hidden" when absent or empty). Skipping as HREF_PARAM.
class form_param : public template_parser_ns::udf_fn {
public:
    form_param();
    using udf_fn::param;
    void param(std::vector<std::string>& args) override;
    int accept_params() override;
    void handler() override;
    const std::string& result() override;
    ~form_param() override;

    // The HTML escape of `text` (as HTMLESCAPE).
    std::string escape_string(const std::string& text) const;

private:
    std::string result_text;
    bool skip_if_empty;
    std::string name;
    std::string value;
    std::string type;
};

}  // namespace template_parser_std_fn_ns

#endif
