/*
 * Builds the pieces the template tests share: small udf_fn subclasses that a TestFunctions object
 * installs into its own factory, a recursive reader that turns the compact data spec into a
 * param_data tree, and the Render and ParseError wrappers. Both wrappers build a fresh
 * template_text from an Options value. Render runs the fixed order parse, param, output. Each
 * wrapper turns a std::logic_error into a returned string, so tests compare messages as plain
 * text.
 */
#include "template_test_util.h"

#include <stdexcept>

#include "template_text.h"

namespace template_test {

using template_parser_ns::param_data;
using template_parser_ns::template_text;

namespace {

using template_parser_ns::udf_fn;

// Stores its one argument in param. handler copies it to out, and result returns a reference to
// out that stays valid while the object lives.
class Echo : public udf_fn {
public:
    void param(const std::string& a) override { arg = a; }
    int accept_params() override { return ONE_PARAM; }
    void handler() override { out = arg; }
    const std::string& result() override { return out; }

private:
    std::string arg, out;
};

// Records both arguments joined by '+', so "1" and "2" give "1+2".
class Pair : public udf_fn {
public:
    void param(const std::string& a, const std::string& b) override { args = a + "+" + b; }
    int accept_params() override { return TWO_PARAMS; }
    void handler() override { out = args; }
    const std::string& result() override { return out; }

private:
    std::string args, out;
};

// Same as Pair for three arguments: "1", "2" and "3" give "1+2+3".
class Triple : public udf_fn {
public:
    void param(const std::string& a, const std::string& b, const std::string& c) override {
        args = a + "+" + b + "+" + c;
    }
    int accept_params() override { return THREE_PARAMS; }
    void handler() override { out = args; }
    const std::string& result() override { return out; }

private:
    std::string args, out;
};

class Join : public udf_fn {
public:
    void param(std::vector<std::string>& a) override { args = a; }
    int accept_params() override { return ANY_PARAMS; }
    // Wraps the arguments in brackets and separates them with '|': {"1","2"} gives "[1|2]", one
    // argument gives "[1]" and none gives "[]".
    void handler() override {
        out = "[";
        for (std::size_t i = 0; i < args.size(); ++i) out += (i ? "|" : "") + args[i];
        out += "]";
    }
    const std::string& result() override { return out; }

private:
    std::vector<std::string> args;
    std::string out;
};

class Bad : public udf_fn {
public:
    // Reports arity code 7 and overrides no param form.
    int accept_params() override { return 7; }
    void handler() override { out = "called"; }
    const std::string& result() override { return out; }

private:
    std::string out;
};

// Ignores its arguments. Each handler call raises calls and publishes the count as text, so the
// third call gives "3".
class Count : public udf_fn {
public:
    int accept_params() override { return ONE_PARAM; }
    void handler() override { out = std::to_string(++calls); }
    const std::string& result() override { return out; }

private:
    int calls = 0;
    std::string out;
};

// Reads entries into `hash` up to the end, a '|' or a ']'.
void ReadHash(const std::string& spec, std::size_t& i, param_data* hash) {
    // Stops at '|' or ']' without consuming it, so the caller in the array branch can tell whether
    // another row follows or the array is closed.
    while (i < spec.size() && spec[i] != '|' && spec[i] != ']') {
        const std::size_t eq = spec.find('=', i);
        // An entry with no '=' anywhere after it is rejected rather than read as a name.
        if (eq == std::string::npos) throw std::invalid_argument("bad data spec: " + spec);
        const std::string name = spec.substr(i, eq - i);
        i = eq + 1;
        if (i < spec.size() && spec[i] == '[') {
            ++i;
            param_data* array = hash->hash_insert_new_array(name);
            // "name=[]" gives an empty array. At the end of spec, operator[] reads the terminating
            // '\0', so "x=[" goes into the loop below and is reported as unclosed.
            if (spec[i] == ']') {
                ++i;
            } else {
                for (;;) {
                    ReadHash(spec, i, array->array_insert_new_hash());
                    if (i >= spec.size()) throw std::invalid_argument("unclosed '[' in " + spec);
                    // Consumes the separator: '|' starts the next HASH row and ']' ends the array,
                    // e.g. "rows=[a=1|a=2]" makes two rows.
                    if (spec[i++] == ']') break;
                }
            }
        } else {
            // A scalar value runs up to the next ';', '|' or ']', or to the end, so a value cannot
            // contain those characters.
            const std::size_t stop = spec.find_first_of(";|]", i);
            const std::size_t n = stop == std::string::npos ? spec.size() : stop;
            hash->hash_insert_new_var(name, spec.substr(i, n - i));
            i = n;
        }
        // The ';' between entries is also consumed after a nested array, as in "rows=[a=1];x=2".
        if (i < spec.size() && spec[i] == ';') ++i;
    }
}

}  // namespace

// Each name gets its own new instance, owned through the factory this object holds.
TestFunctions::TestFunctions() : factory(new template_parser_ns::udf_fn_factory) {
    factory->install_udf_fn("ECHO", new Echo);
    factory->install_udf_fn("PAIR", new Pair);
    factory->install_udf_fn("TRIPLE", new Triple);
    factory->install_udf_fn("JOIN", new Join);
    factory->install_udf_fn("BAD", new Bad);
    factory->install_udf_fn("COUNT", new Count);
}

TestFunctions::~TestFunctions() {
    // The destructor body runs before the member unique_ptr destroys the factory.
    factory->clear();
}

std::unique_ptr<param_data> Data(const std::string& spec) {
    std::unique_ptr<param_data> root(new param_data(param_data::HASH));
    std::size_t i = 0;
    ReadHash(spec, i, root.get());
    // Anything left unread, such as a top-level ']' or '|' in "a=1]", is an error. An empty spec
    // gives an empty HASH.
    if (i != spec.size()) throw std::invalid_argument("trailing text in data spec: " + spec);
    return root;
}

std::string Render(const std::string& tmpl, const std::string& data, const Options& options) {
    // Data is called outside the try, so a malformed spec's std::invalid_argument leaves Render as
    // an exception instead of becoming an "error: " string.
    std::unique_ptr<param_data> root = Data(data);
    // The argument order is factory, 1, 1, tab width, false, strict, loop context vars, global
    // vars. The scanner tests build template_text directly with the same order.
    template_text t(options.factory, 1, 1, options.tabWidth, false, options.strict, options.loopContextVars,
                    options.globalVars);
    t.set_include_dir(options.includeDirs);
    // Only a given loader replaces the file opener. Otherwise the engine keeps its own.
    if (options.loader != nullptr) t.set_file_opener(options.loader);
    try {
        t.parse(tmpl);
        t.param(root.get());
        bool brk = false;
        // brk receives output's break flag and is not looked at.
        return t.output(brk);
    } catch (const std::logic_error& e) {
        return std::string("error: ") + e.what();
    }
}

std::string ParseError(const std::string& tmpl, const Options& options) {
    // Only parses, so a template that fails only when bound or rendered yields "no error" here.
    template_text t(options.factory, 1, 1, options.tabWidth, false, options.strict, options.loopContextVars,
                    options.globalVars);
    try {
        t.parse(tmpl);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace template_test
