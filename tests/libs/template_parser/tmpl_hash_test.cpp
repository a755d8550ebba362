#include "tmpl_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hasher.h"

namespace {

using template_parser_ns::Comparator;
using template_parser_ns::Hasher;

typedef TMPL::Hash<std::string, int*, Hasher, Comparator> IntHash;
typedef TMPL::Pair<std::string, int*> IntPair;

// Keys whose hashes share all low 32 bits (0xFFFFFFFF): their home is the last
// slot at every capacity.
const char* const kLastSlotKeys[] = {"kVAxha7", "kVAxiOX", "kVAyHOX", "kVAyIa7",
                                     "kWaXHOX", "kWaXIa7", "kWaYha7", "kWaYiOX"};
// Keys whose hashes share the low 32 bits 0xFFFFFFFE: home one slot before the last.
const char* const kNextToLastKeys[] = {"kVAxha6", "kVAxiOY", "kVAyHOY"};

std::uint64_t hash_of(const std::string& key) { return Hasher()(key); }

// The first key of the form "key<n>" (n counting from *next) whose hash has
// (hash & mask) == bits; *next moves past it so that keys are not handed out twice.
std::string key_with_bits(std::uint64_t bits, std::uint64_t mask, int* next) {
    for (;; ++*next) {
        std::string key = "key" + std::to_string(*next);
        if ((hash_of(key) & mask) == bits) {
            ++*next;
            return key;
        }
    }
}

// Values are indexes into one array, so the tests can see which value a key holds.
class HashTest : public ::testing::Test {
protected:
    int values[512] = {};

    void put(IntHash& h, const std::string& key, int v) {
        IntPair p = {key, &values[v]};
        h.insert(p, hash_of(key));
    }
    // Index of the value stored under key, or -1 when find gives end().
    int get(IntHash& h, const std::string& key) {
        IntHash::iterator it = h.find(key);
        if (it == h.end()) return -1;
        EXPECT_EQ(key, it->key);
        return static_cast<int>(it->value - values);
    }
    static int walk_count(IntHash& h) {
        int n = 0;
        for (IntHash::iterator it = h.begin(); it != h.end(); ++it) ++n;
        return n;
    }
};

TEST(HasherTest, WorkedValues) {
    static const struct {
        std::string key;
        std::uint64_t hash;
    } cases[] = {
        {"", 5381},
        {"a", 177604},
        {"abc", 193409669},
        {"\xE9", 4611686018427210316ULL},  // 2^62 - 177588: sign extension of 0xE9
        {"__COUNTER__", 9874186781803505ULL},
        {"\xC3\xA9", 5859471},                // two high bytes: the sign extensions cancel
        {"kVAxha7", 229385613344767ULL},       // low 32 bits all set: home is the last slot
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.hash, Hasher()(c.key)) << "key \"" << c.key << "\"";
        EXPECT_EQ(0u, Hasher()(c.key) >> 62) << "key \"" << c.key << "\"";
    }
    EXPECT_EQ((std::uint64_t(1) << 62) - 177588, Hasher()("\xE9"));
    for (const char* key : kLastSlotKeys)
        EXPECT_EQ(0xFFFFFFFFu, Hasher()(key) & 0xFFFFFFFFu) << key;
    for (const char* key : kNextToLastKeys)
        EXPECT_EQ(0xFFFFFFFEu, Hasher()(key) & 0xFFFFFFFFu) << key;
}

TEST(HasherTest, TopBitsClearedForLongAndHighByteKeys) {
    std::string key;
    for (int i = 0; i < 300; ++i) {
        key += static_cast<char>(0x80 + i % 128);
        ASSERT_EQ(0u, Hasher()(key) >> 62) << "length " << key.size();
    }
}

TEST(ComparatorTest, BytewiseCaseSensitiveEquality) {
    static const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"abc", "abcd", false},
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
        {std::string("a\0", 2), "a", false},
        {"\xE9", "\xC9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, Comparator()(c.a, c.b)) << "\"" << c.a << "\" vs \"" << c.b << "\"";
}

TEST(HashConstructorTest, CapacityIsNextPowerOfTwo) {
    static const struct {
        std::int64_t requested;
        int capacity;
    } cases[] = {{-5, 2}, {0, 2}, {1, 1}, {2, 2}, {3, 4}, {14, 16}, {16, 16}, {17, 32}, {1000, 1024}};
    for (const auto& c : cases) {
        IntHash h(c.requested);
        EXPECT_EQ(c.capacity, h.capacity()) << "requested " << c.requested;
        EXPECT_EQ(0, h.size()) << "requested " << c.requested;
        EXPECT_TRUE(h.begin() == h.end()) << "requested " << c.requested;
    }
    EXPECT_THROW(IntHash h(std::int64_t(1) << 31), std::length_error);
}

// Keys with distinct homes 0, 1, 2, ... at every capacity up to 64 keep the end of
// the array out of reach, so only the load rule doubles the table.
TEST_F(HashTest, LoadThresholdsDoubleAt12th23rdAnd44th) {
    IntHash h(14);
    int next = 0;
    std::vector<std::string> keys;
    for (int i = 0; i < 44; ++i) keys.push_back(key_with_bits(i, 63, &next));
    for (int i = 0; i < 44; ++i) {
        put(h, keys[i], i);
        const int n = i + 1;
        const int expected = n <= 11 ? 16 : n <= 22 ? 32 : n <= 43 ? 64 : 128;
        ASSERT_EQ(expected, h.capacity()) << "after " << n << " entries";
        ASSERT_EQ(n, h.size());
        for (int j = 0; j <= i; ++j) ASSERT_EQ(j, get(h, keys[j])) << keys[j] << " after " << n << " entries";
        ASSERT_EQ(n, walk_count(h));
    }
}

TEST_F(HashTest, TwelveOrdinaryKeysAllFoundAfterDoubling) {
    IntHash h(14);
    for (int i = 0; i < 12; ++i) put(h, "var" + std::to_string(i), i);
    EXPECT_EQ(32, h.capacity());
    EXPECT_EQ(12, h.size());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i, get(h, "var" + std::to_string(i))) << i;
}

TEST_F(HashTest, EmptyAndHighByteKeysAreOrdinaryKeys) {
    IntHash h(14);
    put(h, "", 1);
    put(h, "\xE9", 2);
    put(h, "a", 3);
    EXPECT_EQ(1, get(h, ""));
    EXPECT_EQ(2, get(h, "\xE9"));
    EXPECT_EQ(3, get(h, "a"));
    EXPECT_EQ(-1, get(h, "\xE8"));
    h.erase("");
    EXPECT_EQ(-1, get(h, ""));
    EXPECT_EQ(2, get(h, "\xE9"));
}

// A key whose home is the last slot, when that slot holds another key, doubles even
// a nearly empty table; after doubling the two keys have homes of their own.
TEST_F(HashTest, LastSlotHomeTakenDoublesTable) {
    int next = 0;
    const std::string a = key_with_bits(15, 31, &next);  // home 15 in 16 and in 32 slots
    const std::string b = key_with_bits(31, 31, &next);  // home 15 in 16, 31 in 32 slots
    IntHash h(14);
    put(h, a, 1);
    EXPECT_EQ(16, h.capacity());
    put(h, b, 2);
    EXPECT_EQ(32, h.capacity());
    EXPECT_EQ(2, h.size());
    EXPECT_EQ(1, get(h, a));
    EXPECT_EQ(2, get(h, b));
    // Slot order: a at 15, b at 31.
    IntHash::iterator it = h.begin();
    EXPECT_EQ(a, it->key);
    ++it;
    EXPECT_EQ(b, it->key);
    ++it;
    EXPECT_TRUE(it == h.end());
}

TEST_F(HashTest, OverwriteInPlaceWhenPathHasNoTombstone) {
    int next = 0;
    const std::string a = key_with_bits(3, 15, &next);
    const std::string b = key_with_bits(3, 15, &next);
    IntHash h(14);
    put(h, a, 1);
    put(h, b, 2);
    put(h, b, 3);  // a at its home, b right after: b is overwritten
    EXPECT_EQ(2, h.size());
    EXPECT_EQ(2, walk_count(h));
    EXPECT_EQ(3, get(h, b));
    EXPECT_EQ(1, get(h, a));
}

// A tombstone on the path takes a second entry with the same key: find gives the
// newer one (nearer the home); erasing it uncovers the older one.
TEST_F(HashTest, TombstoneOnPathTakesDuplicateKey) {
    int next = 0;
    const std::string a = key_with_bits(5, 15, &next);
    const std::string b = key_with_bits(5, 15, &next);
    const std::string c = key_with_bits(5, 15, &next);
    IntHash h(14);
    put(h, a, 1);
    put(h, b, 2);
    put(h, c, 3);
    h.erase(a);
    EXPECT_EQ(2, h.size());
    put(h, c, 4);
    EXPECT_EQ(3, h.size());
    EXPECT_EQ(3, walk_count(h));
    EXPECT_EQ(4, get(h, c));
    h.erase(c);
    EXPECT_EQ(2, h.size());
    EXPECT_EQ(3, get(h, c));
    h.erase(c);
    EXPECT_EQ(1, h.size());
    EXPECT_EQ(-1, get(h, c));
    EXPECT_EQ(2, get(h, b));
}

TEST_F(HashTest, EraseAndFindSequences) {
    IntHash h(14);
    h.erase("absent");  // empty table
    EXPECT_EQ(0, h.size());
    EXPECT_EQ(16, h.capacity());

    int next = 0;
    const std::string a = key_with_bits(7, 15, &next);
    const std::string b = key_with_bits(7, 15, &next);
    const std::string c = key_with_bits(8, 15, &next);
    const std::string absent = key_with_bits(7, 15, &next);
    put(h, a, 1);  // slot 7
    put(h, b, 2);  // slot 8
    put(h, c, 3);  // slot 9
    h.erase(absent);
    EXPECT_EQ(3, h.size());

    h.erase(b);  // tombstone at 8: c lies beyond it
    EXPECT_EQ(2, h.size());
    EXPECT_EQ(-1, get(h, b));
    EXPECT_EQ(3, get(h, c));
    EXPECT_EQ(1, get(h, a));
    EXPECT_EQ(2, walk_count(h));
    h.erase(b);  // already gone
    EXPECT_EQ(2, h.size());

    // The caller's hash may carry bits 62 and 63: they are ignored.
    h.erase(c, hash_of(c) | (std::uint64_t(3) << 62));
    EXPECT_EQ(-1, get(h, c));
    EXPECT_EQ(1, h.size());

    // The tombstone at 8 is reused by the next key whose probe passes it.
    put(h, absent, 4);
    EXPECT_EQ(2, h.size());
    EXPECT_EQ(4, get(h, absent));
    h.erase(a);
    h.erase(absent);
    EXPECT_EQ(0, h.size());
    EXPECT_TRUE(h.begin() == h.end());
    EXPECT_EQ(16, h.capacity());  // the table never shrinks
}

// The forms that take the caller's hash ignore its bits 62 and 63; the moving
// insert stores the same entry as the copying one.
TEST_F(HashTest, CallerHashAndMovingInsert) {
    IntHash h(14);
    const std::string long_key = "TemperatureState, a key longer than the small-string buffer";
    h.insert(IntPair{long_key, &values[7]}, hash_of(long_key) | (std::uint64_t(1) << 63));
    IntPair copied = {"copied", &values[8]};
    h.insert(copied, hash_of("copied") | (std::uint64_t(1) << 62));
    EXPECT_EQ("copied", copied.key);
    EXPECT_EQ(2, h.size());
    IntHash::iterator it = h.find(long_key, hash_of(long_key) | (std::uint64_t(3) << 62));
    ASSERT_TRUE(it != h.end());
    EXPECT_EQ(long_key, it->key);
    EXPECT_EQ(&values[7], it->value);
    EXPECT_EQ(8, get(h, "copied"));
    EXPECT_TRUE(h.find("copied", hash_of("other")) == h.end());
}

TEST_F(HashTest, ExpandDropsTombstonesAndKeepsEntries) {
    IntHash h(14);
    for (int i = 0; i < 11; ++i) put(h, "t" + std::to_string(i), i);
    for (int i = 0; i < 11; i += 2) h.erase("t" + std::to_string(i));
    EXPECT_EQ(5, h.size());
    h.expand();
    EXPECT_EQ(32, h.capacity());
    EXPECT_EQ(5, h.size());
    EXPECT_EQ(5, walk_count(h));
    for (int i = 0; i < 11; ++i) EXPECT_EQ(i % 2 ? i : -1, get(h, "t" + std::to_string(i))) << i;
}

TEST(HashOwnershipTest, DestructorLeavesValuesAlive) {
    std::vector<std::unique_ptr<int>> owned;
    {
        IntHash h(14);
        for (int i = 0; i < 20; ++i) {
            owned.emplace_back(new int(i));
            IntPair p = {"v" + std::to_string(i), owned.back().get()};
            h.insert(p, Hasher()(p.key));
        }
        h.erase("v3");
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(i, *owned[i]);
}

// Keys whose hashes share all low 32 bits have the same home at every capacity.
// Growth stays bounded: the table stops doubling once it has 64 slots per entry and
// places such a key by a probe that wraps round to slot 0.
TEST_F(HashTest, CollidingLowBitsKeepGrowthBounded) {
    IntHash h(14);
    std::vector<std::string> keys(std::begin(kLastSlotKeys), std::end(kLastSlotKeys));
    keys.insert(keys.end(), std::begin(kNextToLastKeys), std::end(kNextToLastKeys));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        put(h, keys[i], static_cast<int>(i));
        const int n = static_cast<int>(i) + 1;
        ASSERT_EQ(n, h.size()) << keys[i];
        ASSERT_LE(h.capacity(), 128 * n) << "after " << keys[i];
        for (std::size_t j = 0; j <= i; ++j) ASSERT_EQ(static_cast<int>(j), get(h, keys[j])) << keys[j];
    }
    EXPECT_EQ(static_cast<int>(keys.size()), walk_count(h));

    // Overwrite of a key placed by a wrapped probe stays in place.
    put(h, keys[3], 100);
    EXPECT_EQ(static_cast<int>(keys.size()), h.size());
    EXPECT_EQ(100, get(h, keys[3]));

    // Erase some, then let ordinary keys push the table through load doublings,
    // which re-place the colliding keys.
    h.erase(keys[1]);
    h.erase(keys[9]);
    for (int i = 0; i < 300; ++i) put(h, "plain" + std::to_string(i), 200 + i % 300);
    EXPECT_LE(h.capacity(), 1024);
    for (std::size_t j = 0; j < keys.size(); ++j) {
        const int expected = j == 1 || j == 9 ? -1 : j == 3 ? 100 : static_cast<int>(j);
        EXPECT_EQ(expected, get(h, keys[j])) << keys[j];
    }
    for (int i = 0; i < 300; ++i) EXPECT_EQ(200 + i % 300, get(h, "plain" + std::to_string(i))) << i;
    EXPECT_EQ(h.size(), walk_count(h));
}

// Random inserts (after a find, as the tree does), blind inserts, and erases over a
// key pool that mixes ordinary and colliding keys, checked against std::map.
TEST_F(HashTest, RandomOperationsMatchModel) {
    const char* env = std::getenv("KORVELIN_TEST_SEED");
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set KORVELIN_TEST_SEED to repeat)");
    std::mt19937 rng(seed);

    std::vector<std::string> pool(std::begin(kLastSlotKeys), std::end(kLastSlotKeys));
    pool.insert(pool.end(), std::begin(kNextToLastKeys), std::end(kNextToLastKeys));
    pool.push_back("");
    pool.push_back("\xE9");
    for (int i = 0; i < 150; ++i) pool.push_back("r" + std::to_string(i));

    IntHash h(14);
    std::map<std::string, int> model;
    for (int step = 0; step < 20000; ++step) {
        const std::string& key = pool[rng() % pool.size()];
        const int v = static_cast<int>(rng() % 512);
        switch (rng() % 3) {
        case 0: {  // insert or replace after a lookup
            IntHash::iterator it = h.find(key);
            if (it != h.end())
                it->value = &values[v];
            else
                put(h, key, v);
            model[key] = v;
            break;
        }
        case 1:
            // Without a lookup a tombstone may take a duplicate; only keys the model
            // lacks are inserted blindly.
            if (!model.count(key)) {
                put(h, key, v);
                model[key] = v;
            }
            break;
        default:
            h.erase(key);
            model.erase(key);
            break;
        }
        ASSERT_EQ(static_cast<int>(model.size()), h.size()) << "step " << step;
        if (step % 97 == 0 || step == 19999) {
            for (const std::string& k : pool) {
                std::map<std::string, int>::const_iterator m = model.find(k);
                ASSERT_EQ(m == model.end() ? -1 : m->second, get(h, k)) << "key " << k << " step " << step;
            }
            ASSERT_EQ(h.size(), walk_count(h)) << "step " << step;
        }
    }
    EXPECT_LE(h.capacity(), 128 * (static_cast<int>(pool.size()) + 1));
}

}  // namespace
