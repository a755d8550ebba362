/*
 * Implements the text functions. Three append helpers do the per-byte escaping and the truth test;
 * the transform classes, HREF_PARAM, FORM_PARAM and both escape_string methods share them. Each
 * function class is used as param, then handler, then result: param stores the arguments, handler
 * rebuilds result_text from them, and result returns it. pick_name_value gives HREF_PARAM and
 * FORM_PARAM the same rules for name, value and skipping.
 */
#include "std_text_fn.h"

namespace template_parser_std_fn_ns {

void append_url_escaped(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        // The byte is read as unsigned so that a byte from 0x80 upward gives hex digits 8 to F,
        // not a negative shift; for example, 0xE9 becomes "%E9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else if (c != 0) {
            out += '%';
            out += kHex[c >> 4];
            // For example, '/' (0x2F) becomes "%2F": the high nibble 2 comes first, then the low
            // nibble F.
            out += kHex[c & 0x0F];
        }
    }
}

void append_html_escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&#039;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Every other byte is copied unchanged, including bytes from 0x80 upward.
        default: out += c; break;
        }
    }
}

void append_truth(std::string& out, const std::string& text) {
    if (text.empty()) return;
    // Only the first byte decides. "yes", "true" and "1" give "1"; "no", "0" and "false" give an
    // empty result.
    const char c = text[0];
    if (c == '1' || c == 'y' || c == 'Y' || c == 't' || c == 'T') out += '1';
}

namespace {

std::string escaped(void (*append)(std::string&, const std::string&), const std::string& text) {
    std::string out;
    append(out, text);
    return out;
}

// Shared by HREF_PARAM and FORM_PARAM: with two or more arguments name and value
// are the first two, and a third argument turns skipping off when it is empty or
// starts with n or N.
bool pick_name_value(const std::vector<std::string>& args, std::string& name, std::string& value,
                     bool& skip_if_empty) {
    // With fewer than two arguments, name and value are emptied and skipping is on. handler then
    // sees an empty value and leaves the result empty.
    if (args.size() < 2) {
        name.clear();
        value.clear();
        skip_if_empty = true;
        return false;
    }
    name = args[0];
    value = args[1];
    if (args.size() == 2) {
        skip_if_empty = true;
    } else {
        const std::string& flag = args[2];
        // For example, a third argument of "no" or "" turns skipping off, while "yes" or "1" keeps
        // it on.
        skip_if_empty = !(flag.empty() || flag[0] == 'n' || flag[0] == 'N');
    }
    return true;
}

}  // namespace

// NUM_FORMAT

num_format::num_format() : group_size(3), separator(',') {}
void num_format::param(const std::string& text) { input = text; }
int num_format::accept_params() { return ONE_PARAM; }
// Example: "1234567" has n=7 and first=1, so separators go before p=1 and p=4, giving "1,234,567".
// "123456" has n=6, so first becomes 3 and a single separator goes before p=3. An empty input runs
// no loop and gives "".
void num_format::handler() {
    result_text.clear();
    const std::size_t n = input.size();
    // `first` is the length of the leftmost group, from 1 to group_size.
    std::size_t first = n % group_size;
    if (first == 0) first = group_size;
    // The reserve covers the input plus at most n / group_size separators.
    result_text.reserve(n + n / group_size);
    for (std::size_t p = 0; p < n; ++p) {
        if (p >= first && (p - first) % group_size == 0) result_text += separator;
        result_text += input[p];
    }
}
const std::string& num_format::result() { return result_text; }
num_format::~num_format() {}

// IN_SET

void value_in_set::param(std::vector<std::string>& args) { arguments = args; }
int value_in_set::accept_params() { return ANY_PARAMS; }
void value_in_set::handler() {
    result_text.clear();
    // arguments[0] is the value sought. With zero or one argument the loop does not run, and the
    // result stays empty.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == arguments[0]) {
            result_text = "1";
            return;
        }
    }
}
const std::string& value_in_set::result() { return result_text; }
value_in_set::~value_in_set() {}

// HREF_PARAM

href_param::href_param() : skip_if_empty(true) {}
void href_param::param(std::vector<std::string>& args) {
    pick_name_value(args, name, value, skip_if_empty);
}
int href_param::accept_params() { return ANY_PARAMS; }
void href_param::handler() {
    result_text.clear();
    // The result stays empty when skipping is on and the value is empty; a non-empty value is
    // written even when the name is empty.
    if (skip_if_empty && value.empty()) return;
    result_text += '&';
    append_url_escaped(result_text, name);
    result_text += '=';
    append_url_escaped(result_text, value);
}
const std::string& href_param::result() { return result_text; }
href_param::~href_param() {}
// This uses the same escaping as handler, by way of `escaped`.
std::string href_param::escape_string(const std::string& text) const {
    return escaped(append_url_escaped, text);
}

// FORM_PARAM

form_param::form_param() : skip_if_empty(true) {}
void form_param::param(std::vector<std::string>& args) {
    // With fewer than two arguments, the type is cleared as well. handler then returns an empty
    // result, because the value is empty and skipping is on.
    if (!pick_name_value(args, name, value, skip_if_empty)) {
        type.clear();
        return;
    }
    // A fourth argument that is empty counts as absent, so the type falls back to "hidden".
    if (args.size() >= 4 && !args[3].empty())
        type = args[3];
    else
        type = "hidden";
}
int form_param::accept_params() { return ANY_PARAMS; }
void form_param::handler() {
    result_text.clear();
    if (skip_if_empty && value.empty()) return;
    result_text += "<input type=\"";
    result_text += type;
    result_text += "\" name=\"";
    append_html_escaped(result_text, name);
    result_text += "\" value=\"";
    append_html_escaped(result_text, value);
    result_text += "\">";
}
const std::string& form_param::result() { return result_text; }
form_param::~form_param() {}
// This uses the same HTML escaping as handler applies to name and value.
std::string form_param::escape_string(const std::string& text) const {
    return escaped(append_html_escaped, text);
}

}  // namespace template_parser_std_fn_ns
