// The variable tree's costs on the page writer's path, each beside the same work
// done with std::unordered_map<std::string, param_data*>:
//  - insert and find 30 typical keys in a fresh HASH node;
//  - build and free a page tree of 1000 rows of 30 keys.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "param_data.h"

namespace {

using template_parser_ns::param_data;
// Counterpart of a HASH node: the map holds raw pointers and never deletes them, so every filled
// map must go through free_values before it is destroyed.
typedef std::unordered_map<std::string, param_data*> StdMap;

struct KeyValue {
    std::string key;
    std::string value;
};

// The keys of one status page row with texts of the usual length.
const std::vector<KeyValue>& row() {
    // Built once on first call and then shared by all benchmarks: 9 listed pairs, 8 × 2 bit pairs
    // and 5 appended pairs make the 30 keys the counters assume.
    static const std::vector<KeyValue> kv = [] {
        std::vector<KeyValue> r = {
            {"PingNumber", "17"},
            {"Version", "2"},
            {"IP", "192.168.10.117"},
            {"PingerStatus", "Live"},
            {"Name", "Boiler room"},
            {"Address", "Building 4, basement"},
            {"Descr", "Pump and boiler controller"},
            {"LastUpdateTime", "2026-12-14 10:15:42"},
            {"AvrgUpdateTime", "1.012"},
        };
        for (int b = 0; b < 8; ++b) {
            r.push_back({"Bit" + std::to_string(b), "Door open"});
            r.push_back({"Bit" + std::to_string(b) + "State", "1"});
        }
        r.push_back({"Temperature", "21.5"});
        r.push_back({"TemperatureState", "TemperatureStateOk"});
        r.push_back({"Html_encoding", "utf-8"});
        r.push_back({"update_period", "5"});
        r.push_back({"ProgVersion", "Korvelin v.2.03 /Linux x32"});
        return r;
    }();
    return kv;
}

// The caller owns the returned node; here it passes straight into a map that put fills.
param_data* new_val(const std::string& value) {
    param_data* n = new param_data(param_data::VAL);
    n->val() = value;
    return n;
}

// Adds or replaces, as hash_insert_new_var does.
void put(StdMap& m, const std::string& key, const std::string& value) {
    param_data* n = new_val(value);
    // When the key already exists, emplace leaves the map unchanged, so the old node is deleted
    // and the new one takes its slot; the last value wins and nothing leaks.
    std::pair<StdMap::iterator, bool> r = m.emplace(key, n);
    if (!r.second) {
        delete r.first->second;
        r.first->second = n;
    }
}

void free_values(StdMap& m) {
    for (auto& e : m) delete e.second;
}

// The node lives on the stack, so each iteration also pays for freeing its 30 entries when it goes
// out of scope.
void BM_ParamDataHash_InsertFind30(benchmark::State& state) {
    const std::vector<KeyValue>& kv = row();
    for (auto _ : state) {
        param_data node(param_data::HASH);
        for (const KeyValue& e : kv) node.hash_insert_new_var(e.key, e.value);
        // Dereferencing find's result relies on every key having just been inserted.
        for (const KeyValue& e : kv) benchmark::DoNotOptimize(node.hash().find(e.key)->value);
    }
    state.SetItemsProcessed(state.iterations() * kv.size());
}
BENCHMARK(BM_ParamDataHash_InsertFind30);

void BM_UnorderedMap_InsertFind30(benchmark::State& state) {
    const std::vector<KeyValue>& kv = row();
    for (auto _ : state) {
        StdMap m;
        for (const KeyValue& e : kv) put(m, e.key, e.value);
        for (const KeyValue& e : kv) benchmark::DoNotOptimize(m.find(e.key)->second);
        // Without this each iteration would leak 30 nodes, and the comparison would leave out the
        // frees the HASH node pays for.
        free_values(m);
    }
    state.SetItemsProcessed(state.iterations() * kv.size());
}
BENCHMARK(BM_UnorderedMap_InsertFind30);

const int kRows = 1000;

void BM_ParamDataTree_Build1000x30(benchmark::State& state) {
    const std::vector<KeyValue>& kv = row();
    for (auto _ : state) {
        param_data* root = new param_data(param_data::HASH);
        param_data* rows = root->hash_insert_new_array("PING_INFO");
        for (int r = 0; r < kRows; ++r) {
            param_data* h = rows->array_insert_new_hash();
            for (const KeyValue& e : kv) h->hash_insert_new_var(e.key, e.value);
        }
        benchmark::DoNotOptimize(root);
        delete root;
    }
    // Each iteration counts 1000 × 30 = 30,000 items.
    state.SetItemsProcessed(state.iterations() * kRows * kv.size());
}
BENCHMARK(BM_ParamDataTree_Build1000x30)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMap_Build1000x30(benchmark::State& state) {
    const std::vector<KeyValue>& kv = row();
    for (auto _ : state) {
        // Heap-allocated like the HASH root, so both sides time one top-level allocation and its
        // delete.
        std::vector<StdMap>* rows = new std::vector<StdMap>;
        for (int r = 0; r < kRows; ++r) {
            // emplace_back may reallocate and move earlier maps; back() is taken afresh right
            // after, and the moved maps still hold the same value pointers.
            rows->emplace_back();
            for (const KeyValue& e : kv) put(rows->back(), e.key, e.value);
        }
        benchmark::DoNotOptimize(rows);
        // Values first, then the vector, which destroys the now-dangling pointers without touching
        // them.
        for (StdMap& m : *rows) free_values(m);
        delete rows;
    }
    state.SetItemsProcessed(state.iterations() * kRows * kv.size());
}
BENCHMARK(BM_UnorderedMap_Build1000x30)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main(), which runs every registered benchmark.
BENCHMARK_MAIN();
