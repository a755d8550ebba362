// libFuzzer target: the template engine parses, binds and renders an arbitrary
// template against a fixed data tree, as the page writer does on every page.
//
// Byte 0 of the input holds flags, the rest is the template:
//   bit 0: strict parsing (the page writer's setting), else lenient;
//   bit 1: loop variables on by default;  bit 2: global lookups on by default;
//   bit 3: tab width 4 instead of the page writer's 9;
//   bit 4: bind and render a second time;
//   bit 5: bind with a separate global tree instead of param(root).
// Seeds start with a printable flag byte ('1' is strict, render twice, separate
// global tree).
//
// Includes resolve only in a private temporary directory made at start-up: a few
// small templates, one that includes itself, two that include each other, one
// with a syntax error, one with a NUL byte, one longer than a read chunk and a
// directory. A fresh data tree is built for every input, since binding and
// rendering write into it; afterwards every loop row must hold the keys it held
// before (loop variables removed again).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "hasher.h"
#include "param_data.h"
#include "template_text.h"

namespace {

using template_parser_ns::param_data;
using template_parser_ns::template_text;

char includeDir[] = "/tmp/korvelin-template-fuzz-XXXXXX";

struct IncludeFile {
    const char* name;
    std::string text;
};

const std::vector<IncludeFile>& IncludeFiles() {
    static const std::vector<IncludeFile> files = {
        {"a.tmpl", "A<TMPL_VAR a>"},
        {"loop.tmpl", "<TMPL_LOOP rows>[<TMPL_VAR x><TMPL_INCLUDE 'a.tmpl'>]</TMPL_LOOP>"},
        {"self.tmpl", "s<TMPL_INCLUDE 'self.tmpl'>"},
        {"ping.tmpl", "<TMPL_IF a>ping<TMPL_INCLUDE 'pong.tmpl'></TMPL_IF>"},
        {"pong.tmpl", "pong<TMPL_INCLUDE \"./ping.tmpl\">"},
        {"bad.tmpl", "ok\n<TMPL_IF x>never closed"},
        {"break.tmpl", "b<TMPL_BREAK ISTRUE(a)>not shown"},
        {"declare.tmpl", "<TMPL_DECLARE 'made' x><TMPL_VAR made>"},
        {"nul.tmpl", std::string("x\0<TMPL_VAR a>", 14) + "<TMPL_VAR b>"},
        {"long.tmpl", std::string(17000, 'L') + "<TMPL_VAR a>"},
        {"dir/c.tmpl", "<TMPL_INCLUDE 'a.tmpl'>c"},
    };
    return files;
}

void RemoveIncludeDir() {
    const std::string dir(includeDir);
    for (const IncludeFile& f : IncludeFiles()) unlink((dir + "/" + f.name).c_str());
    rmdir((dir + "/dir").c_str());
    rmdir(includeDir);
}

bool MakeIncludeDir() {
    if (mkdtemp(includeDir) == nullptr) std::abort();
    const std::string dir(includeDir);
    if (mkdir((dir + "/dir").c_str(), 0700) != 0) std::abort();
    for (const IncludeFile& f : IncludeFiles()) {
        FILE* file = std::fopen((dir + "/" + f.name).c_str(), "w");
        if (file == nullptr) std::abort();
        std::fwrite(f.text.data(), 1, f.text.size(), file);
        std::fclose(file);
    }
    std::atexit(RemoveIncludeDir);
    return true;
}

// There is no building operation for a HASH under a key; the table takes it
// directly and the node then owns it.
param_data* InsertHash(param_data* parent, const std::string& key) {
    param_data* child = new param_data(param_data::HASH);
    parent->hash().insert(param_data::pair_type{key, child}, template_parser_ns::Hasher()(key));
    return child;
}

param_data* AddRow(param_data* array, const std::string& x) {
    param_data* row = array->array_insert_new_hash();
    row->hash_insert_new_var("x", x);
    return row;
}

// The data tree: texts (empty, "0", markup, a variable's name), a HASH, an empty
// loop, a loop over texts, nested loops, a row holding loop-variable names of its
// own, and page-writer rows.
param_data* MakeData() {
    param_data* root = new param_data(param_data::HASH);
    root->hash_insert_new_var("a", "1");
    root->hash_insert_new_var("b", "");
    root->hash_insert_new_var("zero", "0");
    root->hash_insert_new_var("x", "x");
    root->hash_insert_new_var("y", "<a href='x'>&\"</a>");
    root->hash_insert_new_var("n", "-1234567.5");
    root->hash_insert_new_var("name", "a");
    root->hash_insert_new_var("rows_name", "rows");
    InsertHash(root, "h")->hash_insert_new_var("a", "in h");
    root->hash_insert_new_array("none");
    param_data* vals = root->hash_insert_new_array("vals");
    vals->array_insert_new_var("v1");
    vals->array_insert_new_var("v2");

    param_data* rows = root->hash_insert_new_array("rows");
    param_data* r1 = AddRow(rows, "r1");
    r1->hash_insert_new_var("a", "row a");
    param_data* sub = r1->hash_insert_new_array("sub");
    AddRow(sub, "s1");
    AddRow(sub, "s2");
    param_data* r2 = AddRow(rows, "r2");
    r2->hash_insert_new_var("__COUNTER__", "own counter");
    r2->hash_insert_new_var("__FIRST__", "own first");
    param_data* r3 = AddRow(rows, "r3");
    AddRow(r3->hash_insert_new_array("rows"), "deep");
    r3->hash_insert_new_array("sub");

    param_data* ping = root->hash_insert_new_array("PING_INFO");
    for (int i = 1; i <= 2; ++i) {
        param_data* row = ping->array_insert_new_hash();
        row->hash_insert_new_var("PingNumber", std::to_string(i));
        row->hash_insert_new_var("IP", "10.0.0." + std::to_string(i));
        row->hash_insert_new_var("PingerStatus", i == 1 ? "Live" : "Dead");
        row->hash_insert_new_var("Name", "Boiler <" + std::to_string(i) + ">");
        row->hash_insert_new_var("Bit0", "Door open");
        row->hash_insert_new_var("Bit0State", "0");
    }
    return root;
}

param_data* MakeGlobal() {
    param_data* global = new param_data(param_data::HASH);
    global->hash_insert_new_var("g", "global");
    global->hash_insert_new_var("a", "global a");
    AddRow(global->hash_insert_new_array("grows"), "global row");
    return global;
}

bool IsLoopVariable(const std::string& key) {
    static const char* const names[] = {"__FIRST__", "__LAST__", "__INNER__", "__ODD__",
                                        "__EVEN__", "__SIZE__", "__COUNTER__"};
    for (const char* n : names)
        if (key == n) return true;
    return false;
}

struct RowKeys {
    param_data* row;
    int keys;
    bool ownLoopNames;  // the row holds loop-variable names of its own
};

// Every HASH row of every ARRAY below `node`.
void CollectRows(param_data* node, std::vector<RowKeys>& rows) {
    if (node->get_value_type() == param_data::ARRAY) {
        for (param_data* e : node->array())
            if (e->get_value_type() == param_data::HASH) {
                bool own = false;
                for (auto& entry : e->hash()) own |= IsLoopVariable(entry.key);
                rows.push_back({e, e->hash().size(), own});
                CollectRows(e, rows);
            }
    } else if (node->get_value_type() == param_data::HASH) {
        for (auto& entry : node->hash()) CollectRows(entry.value, rows);
    }
}

// A row keeps its keys through any number of loops over it, unless a declaration
// added some or the row holds loop-variable names of its own (what becomes of
// those is the engine's choice).
void CheckRows(const std::vector<RowKeys>& rows) {
    for (const RowKeys& r : rows)
        if (!r.ownLoopNames && r.row->hash().size() != r.keys) {
            std::fprintf(stderr, "a loop row went from %d to %d keys\n", r.keys, r.row->hash().size());
            std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MakeIncludeDir();
    (void)ready;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    param_data* root = MakeData();
    param_data* global = (flags & 32) ? MakeGlobal() : root;
    std::vector<RowKeys> rows;
    CollectRows(root, rows);
    {
        template_text tmpl(nullptr, 1, 1, (flags & 8) ? 4 : 9, false, (flags & 1) != 0,
                           (flags & 2) != 0, (flags & 4) != 0);
        tmpl.set_include_dir({"", includeDir});
        try {
            tmpl.parse(text);
            for (int pass = 0; pass < ((flags & 16) ? 2 : 1); ++pass) {
                bool brk = true;
                tmpl.param(root, global);
                const std::string& out = tmpl.output(brk);
                if (out.size() > (size_t(1) << 30)) std::abort();
            }
        } catch (const std::logic_error&) {
            // Parse, bind and render errors are the operator's; the page writer
            // reports them and tries again with the next page.
        }
    }
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find("declare") == std::string::npos) CheckRows(rows);
    delete root;
    if (global != root) delete global;
    return 0;
}
