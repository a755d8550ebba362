// TMPL::Hash: the open-addressing table behind every HASH node of the variable tree.
//
// Linear probing upward from a key's home slot (low 32 bits of its hash AND the
// mask), tombstones for erased entries, doubling growth. Every slot keeps the full
// 62-bit hash, so probes compare hash words before key bytes and growth never
// hashes a key again.
//
// Ownership: the table owns its keys only. Value pointers are stored, never
// deleted: whoever inserted a value deletes it (the param_data node that holds the
// table deletes its children before the table goes).
//
// Not thread-safe: one thread at a time.
#ifndef KORVELIN_TEMPLATE_PARSER_TMPL_HASH_H
#define KORVELIN_TEMPLATE_PARSER_TMPL_HASH_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

namespace TMPL {

// One entry: `insert` copies both members into the slot.
template <class Key, class Value>
struct Pair {
    Key key;
    Value value;
};

template <class Key, class Value, class Hasher, class Comparator>
class Hash {
public:
    typedef Pair<Key, Value> pair_type;

    // Flag bits of a slot's stored hash word; bits 0 to 61 hold the key's hash.
    static constexpr std::uint64_t SLOT_DELETED = std::uint64_t(1) << 62;
    static constexpr std::uint64_t SLOT_USED = std::uint64_t(1) << 63;
    static constexpr std::uint64_t HASH_BITS = SLOT_DELETED - 1;

    // A probe that runs off the end of the slot array doubles the table only while
    // it has fewer than this many slots per entry (the new entry included). Past
    // that the entry is placed by a probe that wraps round to slot 0, so keys that
    // share their low hash bits cannot double the table without end.
    static constexpr std::int64_t kSparseSlotsPerEntry = 64;

    // Largest capacity the table grows to; one more doubling throws std::length_error.
    static constexpr std::int32_t kMaxCapacity = std::int32_t(1) << 30;

    // States: empty (word 0, empty key, null value), used (SLOT_USED | hash),
    // tombstone (SLOT_DELETED alone, empty key, null value).
    struct HashSlot {
        std::uint64_t stored_hash;
        pair_type pair;
    };

    struct HashTable {
        std::int32_t capacity;   // power of two
        std::int32_t count;      // used slots; tombstones not counted
        std::uint32_t mask;      // capacity - 1
        std::unique_ptr<HashSlot[]> slots;
        bool wrapped;            // some entry sits below its home (wrapped probe)
    };

    // Walks the used slots in slot order. Stays valid until the next insert (which
    // may rebuild the slot array) or until the entry it stands on is erased.
    class iterator {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef pair_type value_type;
        typedef std::ptrdiff_t difference_type;
        typedef pair_type* pointer;
        typedef pair_type& reference;

        iterator() : table(nullptr), index(0) {}

        pair_type& operator*() const { return table->slots[index].pair; }
        pair_type* operator->() const { return &table->slots[index].pair; }

        iterator& operator++() {
            index = next_used(table, index + 1);
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }

        bool operator==(const iterator& o) const { return table == o.table && index == o.index; }
        bool operator!=(const iterator& o) const { return !(*this == o); }

    private:
        friend class Hash;
        iterator(HashTable* t, std::int32_t i) : table(t), index(i) {}

        HashTable* table;
        std::int32_t index;  // == table->capacity at the end position
    };

    // Capacity is the smallest power of two not below `requested_size` (2 for 0 or
    // less). Throws std::length_error above kMaxCapacity.
    explicit Hash(std::int64_t requested_size) : table(new HashTable) {
        std::int64_t cap = 1;
        if (requested_size <= 0) {
            cap = 2;
        } else {
            if (requested_size > kMaxCapacity) throw std::length_error("TMPL::Hash: requested size too large");
            while (cap < requested_size) cap *= 2;
        }
        table->capacity = static_cast<std::int32_t>(cap);
        table->count = 0;
        table->mask = static_cast<std::uint32_t>(cap - 1);
        table->slots.reset(new HashSlot[cap]());
        table->wrapped = false;
    }

    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Frees the keys and the slots; the values are left alone.
    ~Hash() = default;

    // The used slot holding `key`, or end(). The second form takes the caller's
    // Hasher value of the key (bits 62 and 63 ignored).
    iterator find(const Key& key) { return find(key, hasher(key)); }
    iterator find(const Key& key, std::uint64_t hash) {
        return iterator(table.get(), locate(key, hash & HASH_BITS));
    }

    // Stores `pair` under its key; `hash` is Hasher(pair.key), bits 62 and 63 ignored.
    // The probe takes the first slot from the key's home that is not in use (empty
    // or tombstone), or overwrites a used slot holding the same key; it does not look
    // past a free slot for an equal key, so callers that may hold the key already
    // look it up with find() first. A replaced value pointer is not deleted.
    // Doubles the table before placing when count * 3 / 2 >= capacity, or when the
    // probe runs off the end (see kSparseSlotsPerEntry). May throw std::bad_alloc or
    // std::length_error, leaving the table unchanged.
    // The second form moves the key into a new slot instead of copying it.
    void insert(const pair_type& pair, std::uint64_t hash) { place(pair, hash); }
    void insert(pair_type&& pair, std::uint64_t hash) { place(std::move(pair), hash); }

    // Removes the entry holding `key`, leaving a tombstone; the value is not deleted.
    // An absent key changes nothing.
    void erase(const Key& key) { erase(key, hasher(key)); }
    void erase(const Key& key, std::uint64_t hash) {
        if (table->count == 0) return;
        const std::int32_t i = locate(key, hash & HASH_BITS);
        if (i == table->capacity) return;
        HashSlot& s = table->slots[i];
        --table->count;
        s.stored_hash = SLOT_DELETED;
        s.pair.key = Key();
        s.pair.value = Value();
    }

    // Doubles the table and re-places every used entry (tombstones are dropped).
    // Throws std::length_error past kMaxCapacity, std::bad_alloc when the new array
    // cannot be had; either way the table is unchanged.
    void expand() {
        HashTable& t = *table;
        if (t.capacity >= kMaxCapacity) throw std::length_error("TMPL::Hash: table too large");
        const std::int32_t cap = t.capacity * 2;
        const std::uint32_t mask = static_cast<std::uint32_t>(cap) - 1;
        std::unique_ptr<HashSlot[]> slots(new HashSlot[cap]());
        bool wrapped = false;
        for (std::int32_t i = 0; i < t.capacity; ++i) {
            HashSlot& from = t.slots[i];
            if (!(from.stored_hash & SLOT_USED)) continue;
            // Entries that sat at or after their home without wrapping always fit
            // before the end here; only entries of colliding low hash bits can wrap.
            std::int32_t j = home_of(from.stored_hash, mask);
            while (j < cap && (slots[j].stored_hash & SLOT_USED)) ++j;
            if (j == cap) {
                wrapped = true;
                j = 0;
                while (slots[j].stored_hash & SLOT_USED) ++j;
            }
            HashSlot& to = slots[j];
            to.stored_hash = from.stored_hash;
            to.pair.key = std::move(from.pair.key);
            to.pair.value = from.pair.value;
        }
        t.slots = std::move(slots);
        t.capacity = cap;
        t.mask = mask;
        t.wrapped = wrapped;
    }

    // Number of live entries.
    std::int32_t size() const { return table->count; }
    // Number of slots.
    std::int32_t capacity() const { return table->capacity; }

    iterator begin() { return iterator(table.get(), next_used(table.get(), 0)); }
    iterator end() { return iterator(table.get(), table->capacity); }

private:
    template <class P>
    void place(P&& pair, std::uint64_t hash) {
        const std::uint64_t h = hash & HASH_BITS;
        const std::uint64_t word = h | SLOT_USED;
        for (;;) {
            HashTable& t = *table;
            if (std::int64_t(t.count) * 3 / 2 >= t.capacity) {
                expand();
                continue;
            }
            const std::int32_t home = home_of(h, t.mask);
            std::int32_t i = probe_free(t, pair.key, word, home, t.capacity);
            if (i == t.capacity) {
                if (t.capacity < kSparseSlotsPerEntry * (std::int64_t(t.count) + 1)) {
                    expand();
                    continue;
                }
                // Slots home..end are all in use and count < capacity, so a free or
                // matching slot lies below home.
                i = probe_free(t, pair.key, word, 0, home);
                if (i == home) {  // cannot happen while the load check holds
                    expand();
                    continue;
                }
                t.wrapped = true;
            }
            HashSlot& s = t.slots[i];
            if (s.stored_hash != word) {
                s.pair.key = std::forward<P>(pair).key;  // may throw: the slot is still free
                s.stored_hash = word;
                ++t.count;
            }
            s.pair.value = pair.value;
            return;
        }
    }

    static std::int32_t home_of(std::uint64_t h, std::uint32_t mask) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(h) & mask);
    }

    static std::int32_t next_used(const HashTable* t, std::int32_t i) {
        while (i < t->capacity && !(t->slots[i].stored_hash & SLOT_USED)) ++i;
        return i;
    }

    // First slot in [from, to) that is not in use or holds the key; `to` if none.
    std::int32_t probe_free(const HashTable& t, const Key& key, std::uint64_t word,
                            std::int32_t from, std::int32_t to) const {
        for (std::int32_t i = from; i < to; ++i) {
            const HashSlot& s = t.slots[i];
            if (!(s.stored_hash & SLOT_USED)) return i;
            if (s.stored_hash == word && comparator(s.pair.key, key)) return i;
        }
        return to;
    }

    // The used slot holding the key with hash `h`, or capacity. An empty slot ends
    // the search; tombstones and other keys are stepped over. Only a table that has
    // placed an entry by a wrapped probe continues at slot 0.
    std::int32_t locate(const Key& key, std::uint64_t h) const {
        const HashTable& t = *table;
        const std::uint64_t word = h | SLOT_USED;
        const std::int32_t home = home_of(h, t.mask);
        for (std::int32_t i = home; i < t.capacity; ++i) {
            const HashSlot& s = t.slots[i];
            if (s.stored_hash == 0) return t.capacity;
            if (s.stored_hash == word && comparator(s.pair.key, key)) return i;
        }
        if (t.wrapped) {
            for (std::int32_t i = 0; i < home; ++i) {
                const HashSlot& s = t.slots[i];
                if (s.stored_hash == 0) break;
                if (s.stored_hash == word && comparator(s.pair.key, key)) return i;
            }
        }
        return t.capacity;
    }

    Hasher hasher;
    Comparator comparator;
    std::unique_ptr<HashTable> table;
};

}  // namespace TMPL

#endif
