#include "std_test_fn.h"

namespace template_parser_std_fn_ns {

namespace {

// Plain ASCII tests: the C library's would follow the locale and take bytes from 0x80.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent(char c) { return c == 'E' || c == 'e'; }

template <class Test>
bool every_byte(const std::string& text, Test test) {
    for (char c : text)
        if (!test(c)) return false;
    return true;
}

}  // namespace

bool is_email_form(const std::string& arg) {
    bool at_seen = false;
    for (char c : arg) {
        if (c == '@') {
            if (at_seen) return false;
            at_seen = true;
        } else if (!is_letter(c) && !is_digit(c) && c != '-' && c != '.' && c != '_') {
            return false;
        }
    }
    return true;
}

bool is_alpha_form(const std::string& arg) { return every_byte(arg, is_letter); }

bool is_alnum_form(const std::string& arg) {
    return every_byte(arg, [](char c) { return is_letter(c) || is_digit(c); });
}

bool is_num_form(const std::string& arg) { return every_byte(arg, is_digit); }

bool is_int_form(const std::string& arg) {
    if (arg.empty()) return true;
    if (!is_sign(arg[0]) && !is_digit(arg[0])) return false;
    for (std::string::size_type i = 1; i < arg.size(); ++i)
        if (!is_digit(arg[i])) return false;
    return true;
}

// A sign after the first byte needs an exponent mark somewhere before it and may
// come once; a point may follow neither a point nor an exponent mark; exponent
// marks may repeat and may end the text.
bool is_float_form(const std::string& arg) {
    if (arg.empty()) return true;
    if (!is_sign(arg[0]) && !is_digit(arg[0])) return false;
    if (arg.size() == 1) return true;
    bool point_seen = false;
    bool exponent_seen = false;
    bool later_sign_seen = false;
    const char second = arg[1];
    if (second == '.')
        point_seen = true;
    else if (is_exponent(second))
        exponent_seen = true;
    else if (!is_digit(second))
        return false;
    for (std::string::size_type i = 2; i < arg.size(); ++i) {
        const char c = arg[i];
        if (is_digit(c)) continue;
        if (is_exponent(c)) {
            exponent_seen = true;
        } else if (c == '.') {
            if (point_seen || exponent_seen) return false;
            point_seen = true;
        } else if (is_sign(c)) {
            if (!exponent_seen || later_sign_seen) return false;
            later_sign_seen = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace template_parser_std_fn_ns
