// The page writer's template work beside a hand-written builder of the same page.
//
// Data: the page writer's tree, N rows of 27 texts under "PING_INFO" (N = 100,
// 1000, 10000). Template: a page whose loop row has 30 TMPL_VARs (three through
// HTMLESCAPE, two loop variables) and a TMPL_IF on a loop variable. The builder
// writes the same text from the same tree with find() and std::string appends;
// main() checks once that both texts are equal before any timing.
//
//   BM_Builder/N                the hand-written page
//   BM_EngineParse              constructing and parsing the template (no data)
//   BM_EngineBind               param(root) of a parsed template
//   BM_EngineBindRender/N       param(root) and output() of a parsed template
//   BM_EngineParseBindRender/N  what the page writer does per page: construct,
//                               parse, bind, render, copy the text, destroy
// Compare per row (the rows_per_second counters) within one run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "param_data.h"
#include "std_text_fn.h"
#include "template_text.h"

namespace {

using template_parser_ns::param_data;
using template_parser_ns::template_text;

const char* const kRowKeys[] = {
    "PingNumber", "Version", "IP", "PingerStatus", "Name", "Address", "Descr",
    "LastUpdateTime", "AvrgUpdateTime",
    "Bit0", "Bit0State", "Bit1", "Bit1State", "Bit2", "Bit2State", "Bit3", "Bit3State",
    "Bit4", "Bit4State", "Bit5", "Bit5State", "Bit6", "Bit6State", "Bit7", "Bit7State",
    "Temperature", "TemperatureState"};

// One page tree, as the page writer fills it: texts of the usual lengths, varying
// from row to row.
param_data* MakePage(int rows) {
    param_data* root = new param_data(param_data::HASH);
    root->hash_insert_new_var("Html_encoding", "utf-8");
    root->hash_insert_new_var("update_period", "5");
    root->hash_insert_new_var("pingers_num", std::to_string(rows));
    root->hash_insert_new_var("ProgVersion", "Korvelin v.2.03 /Linux x32");
    param_data* info = root->hash_insert_new_array("PING_INFO");
    for (int r = 1; r <= rows; ++r) {
        param_data* row = info->array_insert_new_hash();
        const std::string n = std::to_string(r);
        row->hash_insert_new_var("PingNumber", n);
        row->hash_insert_new_var("Version", r % 3 == 0 ? "1" : "2");
        row->hash_insert_new_var("IP", "10.0." + std::to_string(r / 250) + "." + std::to_string(r % 250));
        row->hash_insert_new_var("PingerStatus", r % 7 == 0 ? "Dead" : "Live");
        row->hash_insert_new_var("Name", "Boiler room " + n);
        row->hash_insert_new_var("Address", "Building " + n + ", basement & yard");
        row->hash_insert_new_var("Descr", "Pump <" + n + "> and boiler controller");
        row->hash_insert_new_var("LastUpdateTime", "2026-12-14 10:15:42");
        row->hash_insert_new_var("AvrgUpdateTime", "1.012");
        for (int b = 0; b < 8; ++b) {
            const std::string bit = "Bit" + std::to_string(b);
            row->hash_insert_new_var(bit, (r + b) % 5 == 0 ? "---" : "Door open");
            row->hash_insert_new_var(bit + "State", (r + b) % 2 == 0 ? "1" : "0");
        }
        row->hash_insert_new_var("Temperature", "21.5");
        row->hash_insert_new_var("TemperatureState", "TemperatureStateOk");
    }
    return root;
}

const std::string& PageTemplate() {
    static const std::string text = [] {
        std::string t =
            "<html><head><meta charset=\"<TMPL_VAR Html_encoding>\">"
            "<meta http-equiv=\"refresh\" content=\"<TMPL_VAR update_period>\"></head>\n"
            "<body><h1>Pingers: <TMPL_VAR pingers_num></h1>\n<table>\n"
            "<TMPL_LOOP __CONTEXT_VARS__ PING_INFO>"
            "<tr class=\"<TMPL_IF __ODD__>odd<TMPL_ELSE>even</TMPL_IF> <TMPL_VAR PingerStatus>\">"
            "<td><TMPL_VAR __COUNTER__>/<TMPL_VAR __SIZE__></td><td><TMPL_VAR PingNumber></td>"
            "<td><TMPL_VAR Version></td><td><TMPL_VAR IP></td>"
            "<td><TMPL_VAR HTMLESCAPE(Name)></td><td><TMPL_VAR HTMLESCAPE(Address)></td>"
            "<td><TMPL_VAR HTMLESCAPE(Descr)></td><td><TMPL_VAR PingerStatus></td>"
            "<td><TMPL_VAR LastUpdateTime></td><td><TMPL_VAR AvrgUpdateTime></td>\n";
        for (int b = 0; b < 8; ++b) {
            const std::string bit = "Bit" + std::to_string(b);
            t += "<td class=\"s<TMPL_VAR " + bit + "State>\"><TMPL_VAR " + bit + "></td>";
        }
        t += "\n<td class=\"<TMPL_VAR TemperatureState>\"><TMPL_VAR Temperature></td></tr>\n"
             "</TMPL_LOOP></table>\n<p><TMPL_VAR ProgVersion></p></body></html>\n";
        return t;
    }();
    return text;
}

// The hand-written page -------------------------------------------------------

const std::string& Val(param_data* hash, const std::string& key) {
    return hash->hash().find(key)->value->val();
}

// Writes the page into `out` (emptied first).
void BuildPage(param_data* root, std::string& out) {
    static const std::vector<std::string> keys(std::begin(kRowKeys), std::end(kRowKeys));
    static const std::string kEncoding = "Html_encoding", kPeriod = "update_period",
                             kNum = "pingers_num", kInfo = "PING_INFO", kVersion = "ProgVersion";
    out.clear();
    out += "<html><head><meta charset=\"";
    out += Val(root, kEncoding);
    out += "\"><meta http-equiv=\"refresh\" content=\"";
    out += Val(root, kPeriod);
    out += "\"></head>\n<body><h1>Pingers: ";
    out += Val(root, kNum);
    out += "</h1>\n<table>\n";
    const param_data::array_type& rows = root->hash().find(kInfo)->value->array();
    const std::string size = std::to_string(rows.size());
    for (size_t k = 1; k <= rows.size(); ++k) {
        param_data* row = rows[k - 1];
        out += "<tr class=\"";
        out += k % 2 ? "odd" : "even";
        out += ' ';
        out += Val(row, keys[3]);
        out += "\"><td>";
        out += std::to_string(k);
        out += '/';
        out += size;
        out += "</td><td>";
        out += Val(row, keys[0]);
        out += "</td><td>";
        out += Val(row, keys[1]);
        out += "</td><td>";
        out += Val(row, keys[2]);
        out += "</td><td>";
        template_parser_std_fn_ns::append_html_escaped(out, Val(row, keys[4]));
        out += "</td><td>";
        template_parser_std_fn_ns::append_html_escaped(out, Val(row, keys[5]));
        out += "</td><td>";
        template_parser_std_fn_ns::append_html_escaped(out, Val(row, keys[6]));
        out += "</td><td>";
        out += Val(row, keys[3]);
        out += "</td><td>";
        out += Val(row, keys[7]);
        out += "</td><td>";
        out += Val(row, keys[8]);
        out += "</td>\n";
        for (int b = 0; b < 8; ++b) {
            out += "<td class=\"s";
            out += Val(row, keys[10 + 2 * b]);
            out += "\">";
            out += Val(row, keys[9 + 2 * b]);
            out += "</td>";
        }
        out += "\n<td class=\"";
        out += Val(row, keys[26]);
        out += "\">";
        out += Val(row, keys[25]);
        out += "</td></tr>\n";
    }
    out += "</table>\n<p>";
    out += Val(root, kVersion);
    out += "</p></body></html>\n";
}

// The engine, as the page writer calls it --------------------------------------

template_text* NewTemplate() {
    template_text* t = new template_text(nullptr, 1, 1, 9, false, true, false, false);
    t->set_include_dir({"./"});
    return t;
}

std::string EnginePage(param_data* root) {
    template_text t(nullptr, 1, 1, 9, false, true, false, false);
    t.set_include_dir({"./"});
    t.parse(PageTemplate());
    t.param(root);
    bool brk = true;
    return t.output(brk);
}

void SetRows(benchmark::State& state, int rows) {
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Builder(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    param_data* root = MakePage(rows);
    for (auto _ : state) {
        // A fresh text per page, as the engine's is: both grow from empty.
        std::string page;
        BuildPage(root, page);
        std::string copy = page;  // the page writer keeps a copy of its text
        benchmark::DoNotOptimize(copy.data());
    }
    SetRows(state, rows);
    delete root;
}

void BM_EngineParse(benchmark::State& state) {
    for (auto _ : state) {
        template_text* t = NewTemplate();
        t->parse(PageTemplate());
        benchmark::DoNotOptimize(t);
        delete t;
    }
}

void BM_EngineBind(benchmark::State& state) {
    param_data* root = MakePage(100);
    template_text* t = NewTemplate();
    t->parse(PageTemplate());
    for (auto _ : state) benchmark::DoNotOptimize(t->param(root));
    delete t;
    delete root;
}

void BM_EngineBindRender(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    param_data* root = MakePage(rows);
    template_text* t = NewTemplate();
    t->parse(PageTemplate());
    bool brk = false;
    for (auto _ : state) {
        t->param(root);
        std::string copy = t->output(brk);
        benchmark::DoNotOptimize(copy.data());
    }
    SetRows(state, rows);
    delete t;
    delete root;
}

void BM_EngineParseBindRender(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    param_data* root = MakePage(rows);
    for (auto _ : state) {
        std::string copy = EnginePage(root);
        benchmark::DoNotOptimize(copy.data());
    }
    SetRows(state, rows);
    delete root;
}

BENCHMARK(BM_Builder)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBind);
BENCHMARK(BM_EngineBindRender)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineParseBindRender)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Both ways must write the same page, or the timings compare different work.
bool SamePage() {
    param_data* root = MakePage(25);
    std::string built;
    BuildPage(root, built);
    const std::string engine = EnginePage(root);
    delete root;
    if (built == engine) return true;
    size_t i = 0;
    while (i < built.size() && i < engine.size() && built[i] == engine[i]) ++i;
    std::fprintf(stderr, "pages differ at byte %zu:\nbuilder: %.80s\nengine:  %.80s\n", i,
                 built.c_str() + i, engine.c_str() + i);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Both ways grow page-sized strings from empty on every iteration. With glibc's
    // defaults the freed top of the heap goes back to the kernel and returns as
    // fresh pages on the next iteration; which side pays for that depends on the
    // order of its other allocations rather than on its work (on a VM it can cost
    // ten times the work). Freed memory stays in the process, so the figures
    // compare the work.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (!SamePage()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
