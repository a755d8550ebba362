/*
 * Tests param_data, the tree of VAL, ARRAY and HASH nodes that holds template parameters. The
 * alloc_counter block count proves that failed calls allocate nothing and that replacing, erasing
 * or deleting a node frees exactly its subtree. A HASH node exposes a table whose entries carry a
 * key and a value pointer; an ARRAY node exposes a sequence of node pointers. The last test drives
 * a random tree and a Model mirror in lockstep and compares them at intervals.
 */
#include "param_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_counter.h"

namespace {

using template_parser_ns::param_data;

// Runs f and returns the change in live heap blocks it caused; *message gets the
// text of the std::logic_error it threw, or "(no error)". The message buffer is
// reserved beforehand so that copying the text allocates nothing.
long block_change(const std::function<void()>& f, std::string* message) {
    // assign keeps the capacity it already has, so the shorter "(no error)" leaves the 64-byte
    // buffer in place for e.what() to be copied into.
    message->assign(64, ' ');
    message->assign("(no error)");
    // The count is taken after the message setup, so the difference holds only what f allocated or
    // freed.
    const long before = alloc_counter::live_blocks();
    try {
        f();
    } catch (const std::logic_error& e) {
        *message = e.what();
    }
    return alloc_counter::live_blocks() - before;
}

// The node under key, or null.
param_data* child(param_data& hash_node, const std::string& key) {
    param_data::hash_type::iterator it = hash_node.hash().find(key);
    // Returns the stored value pointer, so a key whose entry holds null also comes back as null.
    return it == hash_node.hash().end() ? nullptr : it->value;
}

TEST(ParamDataTest, ConstructsEachTypeAndRefusesOthers) {
    static const param_data::e_value_type types[] = {param_data::VAL, param_data::ARRAY, param_data::HASH};
    for (param_data::e_value_type t : types) {
        param_data node(t);
        EXPECT_EQ(t, node.get_value_type());
    }
    // The type codes are fixed at 10, 11 and 12; the refused values 0, 9, 13 and -1 lie around
    // that range.
    EXPECT_EQ(10, param_data::VAL);
    EXPECT_EQ(11, param_data::ARRAY);
    EXPECT_EQ(12, param_data::HASH);

    static const int bad[] = {0, 9, 13, -1};
    for (int t : bad) {
        std::string err;
        // The node is built inside block_change, so a constructor that allocated anything before
        // throwing would show a nonzero change.
        const long change = block_change([t] { param_data node(static_cast<param_data::e_value_type>(t)); }, &err);
        EXPECT_EQ("Unknown variable type!", err) << "type " << t;
        EXPECT_EQ(0, change) << "type " << t;
    }

    param_data fresh(param_data::HASH);
    EXPECT_EQ(16, fresh.hash().capacity());
    EXPECT_EQ(0, fresh.hash().size());
}

// A HASH created with a requested size starts at that table size; the default
// stays 16 slots, and the doublings of a default table end where a presized one
// starts.
TEST(ParamDataTest, HashRowWithRequestedSize) {
    param_data arr(param_data::ARRAY);
    // A requested size of 64 gives 64 slots, and a request of 33 is also rounded up to 64.
    param_data* presized = arr.array_insert_new_hash(64);
    param_data* plain = arr.array_insert_new_hash();
    EXPECT_EQ(64, presized->hash().capacity());
    EXPECT_EQ(16, plain->hash().capacity());
    EXPECT_EQ(64, param_data(param_data::HASH, 33).hash().capacity());
    // 32 keys grow the default table from 16 to 64 slots, where the presized one already is and
    // stays.
    for (int k = 0; k < 32; ++k) {
        const std::string key = "key" + std::to_string(k);
        presized->hash_insert_new_var(key, std::to_string(k));
        plain->hash_insert_new_var(key, std::to_string(k));
    }
    EXPECT_EQ(64, presized->hash().capacity());
    EXPECT_EQ(64, plain->hash().capacity());
    // Every key is read back from both tables, so growing the table lost no entry.
    for (int k = 0; k < 32; ++k) {
        const std::string key = "key" + std::to_string(k);
        EXPECT_EQ(std::to_string(k), child(*presized, key)->val()) << key;
        EXPECT_EQ(std::to_string(k), child(*plain, key)->val()) << key;
    }
}

// Every operation on the wrong kind of node throws its message and allocates and
// changes nothing.
TEST(ParamDataTest, WrongTypeErrors) {
    // Each row gives the call, the node type to run it on and the exact message. The long value in
    // the first insert case means an allocation made before the type check would show in the
    // count.
    static const struct {
        const char* what;
        param_data::e_value_type type;
        std::function<void(param_data&)> op;
        const char* message;
    } cases[] = {
        {"val() on ARRAY", param_data::ARRAY, [](param_data& n) { n.val(); }, "ValType is not VAL"},
        {"val() on HASH", param_data::HASH, [](param_data& n) { n.val(); }, "ValType is not VAL"},
        {"hash() on VAL", param_data::VAL, [](param_data& n) { n.hash(); }, "ValType is not HASH"},
        {"hash() on ARRAY", param_data::ARRAY, [](param_data& n) { n.hash(); }, "ValType is not HASH"},
        {"array() on HASH", param_data::HASH, [](param_data& n) { n.array(); }, "ValType is not ARRAY"},
        {"array() on VAL", param_data::VAL, [](param_data& n) { n.array(); }, "ValType is not ARRAY"},
        {"hash_insert_new_var on VAL", param_data::VAL,
         [](param_data& n) { n.hash_insert_new_var("k", "a value long enough to need the heap"); },
         "ValType is not HASH"},
        {"hash_insert_new_var on ARRAY", param_data::ARRAY,
         [](param_data& n) { n.hash_insert_new_var("k", "v"); }, "ValType is not HASH"},
        {"hash_insert_new_array on ARRAY", param_data::ARRAY, [](param_data& n) { n.hash_insert_new_array("k"); },
         "ValType is not HASH"},
        {"hash_erase_var on VAL", param_data::VAL, [](param_data& n) { n.hash_erase_var("k"); },
         "ValType is not HASH"},
        {"array_insert_new_hash on HASH", param_data::HASH, [](param_data& n) { n.array_insert_new_hash(); },
         "ValType is not ARRAY"},
        {"array_insert_new_var on VAL", param_data::VAL, [](param_data& n) { n.array_insert_new_var("v"); },
         "ValType is not ARRAY"},
        {"array_insert_new_var on HASH", param_data::HASH, [](param_data& n) { n.array_insert_new_var("v"); },
         "ValType is not ARRAY"},
    };
    for (const auto& c : cases) {
        param_data node(c.type);
        std::string err;
        // Each case uses a fresh node, so one failing call cannot affect the next.
        const long change = block_change([&] { c.op(node); }, &err);
        EXPECT_EQ(c.message, err) << c.what;
        EXPECT_EQ(0, change) << c.what;
    }
}

TEST(ParamDataTest, InsertVarTwiceReplacesAndFreesFirstValue) {
    param_data root(param_data::HASH);
    param_data* first = root.hash_insert_new_var("k", "first value, long enough for the heap");
    EXPECT_EQ("first value, long enough for the heap", first->val());
    const long before = alloc_counter::live_blocks();
    // With a repeated key the old node and its text are freed, and the new one takes the same
    // table entry.
    param_data* second = root.hash_insert_new_var("k", "second value, long enough for the heap");
    const long after = alloc_counter::live_blocks();
    EXPECT_EQ(before, after);  // one node with its text made, one freed
    EXPECT_EQ(1, root.hash().size());
    EXPECT_EQ(second, child(root, "k"));
    EXPECT_EQ("second value, long enough for the heap", child(root, "k")->val());
}

TEST(ParamDataTest, ReplacingAcrossTypesFreesWholeSubtree) {
    param_data root(param_data::HASH);
    root.hash_insert_new_var("x", "text");
    // Inserting an ARRAY under an existing VAL key replaces the entry: the size stays 1 and the
    // returned pointer is the stored one.
    param_data* arr = root.hash_insert_new_array("x");
    ASSERT_EQ(param_data::ARRAY, child(root, "x")->get_value_type());
    EXPECT_EQ(arr, child(root, "x"));
    EXPECT_TRUE(arr->array().empty());
    EXPECT_EQ(1, root.hash().size());

    const long empty_array = alloc_counter::live_blocks();
    for (int r = 0; r < 5; ++r) {
        param_data* row = arr->array_insert_new_hash();
        // Five rows of 14 keys with 40-byte values hang many blocks under x, and replacing x must
        // free all of them.
        for (int k = 0; k < 14; ++k) row->hash_insert_new_var("key" + std::to_string(k), std::string(40, 'v'));
    }
    ASSERT_GT(alloc_counter::live_blocks(), empty_array);
    const long with_rows = alloc_counter::live_blocks();
    root.hash_insert_new_var("x", "plain");
    // The array, its rows and their values are gone; the new VAL node costs what the
    // empty ARRAY node did (one block: the payload lives in the node).
    EXPECT_EQ(empty_array, alloc_counter::live_blocks()) << "blocks with rows: " << with_rows;
    EXPECT_EQ("plain", child(root, "x")->val());
    EXPECT_EQ(1, root.hash().size());
}

TEST(ParamDataTest, ReplacementMayCopyFromTheNodeItReplaces) {
    param_data root(param_data::HASH);
    root.hash_insert_new_var("k", "self-referencing value that lives on the heap");
    // The new text is a reference into the node being replaced, so the value must be copied before
    // the old node is freed. Otherwise the stored text would come from freed memory.
    root.hash_insert_new_var("k", child(root, "k")->val());
    EXPECT_EQ("self-referencing value that lives on the heap", child(root, "k")->val());
}

TEST(ParamDataTest, EraseVar) {
    param_data root(param_data::HASH);
    root.hash_insert_new_var("a", "1");
    // The empty string is stored and erased like any other key.
    root.hash_insert_new_var("", "empty key");
    param_data* rows = root.hash_insert_new_array("rows");
    rows->array_insert_new_hash()->hash_insert_new_var("inner", "x");

    const long before = alloc_counter::live_blocks();
    // Erasing an absent key is a no-op: the block count and the size of 3 are unchanged.
    root.hash_erase_var("absent");
    EXPECT_EQ(before, alloc_counter::live_blocks());
    EXPECT_EQ(3, root.hash().size());

    EXPECT_EQ("empty key", child(root, "")->val());
    root.hash_erase_var("");
    EXPECT_EQ(nullptr, child(root, ""));
    // Checks find itself, not only child's null result.
    EXPECT_TRUE(root.hash().find("") == root.hash().end());
    EXPECT_EQ(2, root.hash().size());

    root.hash_erase_var("rows");
    EXPECT_EQ(nullptr, child(root, "rows"));
    EXPECT_EQ(1, root.hash().size());
    EXPECT_EQ("1", child(root, "a")->val());

    // The key may be the table's own copy of it.
    root.hash_erase_var(root.hash().begin()->key);
    // After the last erase the table is empty and begin equals end.
    EXPECT_EQ(0, root.hash().size());
    EXPECT_TRUE(root.hash().begin() == root.hash().end());
}

TEST(ParamDataTest, ArrayKeepsInsertionOrder) {
    param_data arr(param_data::ARRAY);
    param_data* v0 = arr.array_insert_new_var("zero");
    param_data* h1 = arr.array_insert_new_hash();
    param_data* v2 = arr.array_insert_new_var("two");
    ASSERT_EQ(3u, arr.array().size());
    // array() keeps node pointers in insertion order, whatever the node type.
    EXPECT_EQ(v0, arr.array()[0]);
    EXPECT_EQ(h1, arr.array()[1]);
    EXPECT_EQ(v2, arr.array()[2]);
    EXPECT_EQ("zero", v0->val());
    EXPECT_EQ(param_data::HASH, h1->get_value_type());
    EXPECT_EQ(0, h1->hash().size());
}

// Root HASH -> ARRAY -> HASH rows -> VAL values, as the page writer builds it;
// null entries in an ARRAY and in a HASH are skipped.
TEST(ParamDataTest, DeletingRootFreesEveryNode) {
    const long before = alloc_counter::live_blocks();
    param_data* root = new param_data(param_data::HASH);
    root->hash_insert_new_var("pingers_num", "3");
    param_data* rows = root->hash_insert_new_array("PING_INFO");
    for (int r = 0; r < 3; ++r) {
        param_data* row = rows->array_insert_new_hash();
        // 27 keys per row take the table past its 16 default slots; erasing Key5 means the table
        // freed at delete has had an entry removed.
        for (int k = 0; k < 27; ++k) row->hash_insert_new_var("Key" + std::to_string(k), std::string(30, 'x'));
        row->hash_erase_var("Key5");
    }
    // A null array element and a null-valued hash entry, inserted into the table directly with its
    // own hash, require delete to skip null children.
    rows->array().push_back(nullptr);
    TMPL::Pair<std::string, param_data*> null_entry = {"null", nullptr};
    root->hash().insert(null_entry, template_parser_ns::Hasher()("null"));
    delete root;
    EXPECT_EQ(before, alloc_counter::live_blocks());
}

// A mirror of a tree in plain containers, to check a mutated tree against.
struct Model {
    // Only the member that matches type is used.
    param_data::e_value_type type;
    std::string val;
    std::vector<std::unique_ptr<Model>> array;
    // std::map keeps keys ordered, so the walk can pick the k-th key by advancing an iterator.
    std::map<std::string, std::unique_ptr<Model>> hash;
    explicit Model(param_data::e_value_type t) : type(t) {}
};

// An ASSERT here returns only from this call, not from the caller, which is why the random test
// checks HasFatalFailure after each comparison.
void expect_same(const Model& m, param_data& n, const std::string& path) {
    ASSERT_EQ(m.type, n.get_value_type()) << path;
    switch (m.type) {
    case param_data::VAL:
        ASSERT_EQ(m.val, n.val()) << path;
        break;
    case param_data::ARRAY:
        ASSERT_EQ(m.array.size(), n.array().size()) << path;
        for (std::size_t i = 0; i < m.array.size(); ++i)
            expect_same(*m.array[i], *n.array()[i], path + "[" + std::to_string(i) + "]");
        break;
    case param_data::HASH: {
        ASSERT_EQ(static_cast<int>(m.hash.size()), n.hash().size()) << path;
        int walked = 0;
        // Walking the iterators must visit exactly size() entries.
        for (param_data::hash_type::iterator it = n.hash().begin(); it != n.hash().end(); ++it) ++walked;
        ASSERT_EQ(n.hash().size(), walked) << path;
        for (const auto& entry : m.hash) {
            param_data::hash_type::iterator it = n.hash().find(entry.first);
            ASSERT_TRUE(it != n.hash().end()) << path << "." << entry.first;
            expect_same(*entry.second, *it->value, path + "." + entry.first);
        }
        break;
    }
    }
}

// Builds, mutates (replacing and erasing subtrees) and frees a large random tree,
// checking it against a mirror; every node must be freed exactly once (the
// sanitizer build catches a double free, the block count a leak).
TEST(ParamDataTest, LargeRandomTreeBuildMutateFree) {
    const char* env = std::getenv("KORVELIN_TEST_SEED");
    // KORVELIN_TEST_SEED, read as a decimal number, repeats a failing run; without it the seed
    // comes from random_device.
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set KORVELIN_TEST_SEED to repeat)");
    std::mt19937 rng(seed);

    std::vector<std::string> keys = {"", "\xE9", "kVAxha7", "kVAxiOX", "kVAyHOX"};
    for (int i = 0; i < 40; ++i) keys.push_back("key" + std::to_string(i));
    // Each text is 0 to 39 copies of one lowercase letter and uses two rng draws.
    auto text = [&rng] { return std::string(rng() % 40, static_cast<char>('a' + rng() % 26)); };

    const long before = alloc_counter::live_blocks();
    {
        std::unique_ptr<param_data> root(new param_data(param_data::HASH));
        std::unique_ptr<Model> model(new Model(param_data::HASH));
        for (int step = 0; step < 30000; ++step) {
            // Walk down from the root to a random node.
            param_data* n = root.get();
            Model* m = model.get();
            int depth = 0;
            // Each level descends with probability 2/3, and the walk stops early at a VAL or an
            // empty container.
            while (rng() % 3 != 0) {
                if (m->type == param_data::HASH && !m->hash.empty()) {
                    auto it = m->hash.begin();
                    std::advance(it, rng() % m->hash.size());
                    // The real child is found by the model's key, so a key missing from the real
                    // tree gives null and fails the check below.
                    n = child(*n, it->first);
                    m = it->second.get();
                } else if (m->type == param_data::ARRAY && !m->array.empty()) {
                    const std::size_t i = rng() % m->array.size();
                    n = n->array()[i];
                    m = m->array[i].get();
                } else {
                    break;
                }
                ++depth;
            }
            ASSERT_NE(nullptr, n) << "step " << step;
            const unsigned op = rng() % 10;
            if (m->type == param_data::VAL) {
                m->val = text();
                // val() returns an assignable reference, so a VAL node's text is overwritten in
                // place.
                n->val() = m->val;
            } else if (m->type == param_data::ARRAY) {
                // Depth below 8 limits nesting; at depth 8 or more an ARRAY only ever gains VAL
                // elements.
                if (op < 6 && depth < 8) {
                    n->array_insert_new_hash();
                    m->array.emplace_back(new Model(param_data::HASH));
                } else {
                    m->array.emplace_back(new Model(param_data::VAL));
                    m->array.back()->val = text();
                    n->array_insert_new_var(m->array.back()->val);
                }
            } else {
                const std::string& key = keys[rng() % keys.size()];
                // op 0–4 stores a VAL and replaces any subtree under key. op 5–6 stores an empty
                // ARRAY. The rest, and 5–6 at depth 8 or more, erase the key, which may be absent.
                if (op < 5) {
                    std::unique_ptr<Model> v(new Model(param_data::VAL));
                    v->val = text();
                    n->hash_insert_new_var(key, v->val);
                    // Move-assigning into the map frees the model's old subtree, matching the
                    // replacement in the real tree.
                    m->hash[key] = std::move(v);
                } else if (op < 7 && depth < 8) {
                    n->hash_insert_new_array(key);
                    m->hash[key].reset(new Model(param_data::ARRAY));
                } else {
                    n->hash_erase_var(key);
                    m->hash.erase(key);
                }
            }
            if (step % 1000 == 999) {
                expect_same(*model, *root, "root");
                // Stops at the first mismatch, because the walk would otherwise follow a model
                // node the real tree may not have.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
        expect_same(*model, *root, "root");
        model.reset();
        // Both trees are freed inside the scope, so the count after it covers every node of the
        // run.
        root.reset();
    }
    EXPECT_EQ(before, alloc_counter::live_blocks());
}

}  // namespace
