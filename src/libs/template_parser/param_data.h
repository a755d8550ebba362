// param_data: one node of the variable tree that templates are rendered from.
#ifndef KORVELIN_TEMPLATE_PARSER_PARAM_DATA_H
#define KORVELIN_TEMPLATE_PARSER_PARAM_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "hasher.h"
#include "tmpl_hash.h"

namespace template_parser_ns {

// A node is a text (VAL), an ordered list of nodes (ARRAY) or a map from names to
// nodes (HASH). A node owns its payload and every node the payload points to:
// deleting a node deletes its whole subtree. Nodes are created with new, deleted
// with delete and never copied.
//
// Errors are std::logic_error with a fixed text, thrown before anything changes:
// "Unknown variable type!", "ValType is not VAL", "ValType is not HASH",
// "ValType is not ARRAY".
//
// Not thread-safe: a tree is built, rendered and deleted by one thread.
class param_data {
public:
    enum e_value_type { VAL = 10, ARRAY = 11, HASH = 12 };

    typedef TMPL::Hash<std::string, param_data*, Hasher, Comparator> hash_type;
    typedef TMPL::Pair<std::string, param_data*> pair_type;
    typedef std::vector<param_data*> array_type;

    // Requested size of a HASH node's table unless its creator asks for another:
    // 14, that is 16 slots.
    static const int kHashInitialSize = 14;

    // An empty payload of the given type; any other value throws "Unknown variable type!".
    // A HASH node's table is created with `hashSize` as its requested size (see
    // TMPL::Hash), so a creator that knows how many names the node will hold can
    // spare the table its doublings; other types ignore it.
    explicit param_data(e_value_type type, std::int64_t hashSize = kHashInitialSize);
    ~param_data();

    param_data(const param_data&) = delete;
    param_data& operator=(const param_data&) = delete;

    e_value_type get_value_type() const { return type; }

    // The payload; the wrong type throws "ValType is not VAL" / "HASH" / "ARRAY".
    // Values put into hash() or array() directly become owned by this node.
    std::string& val();
    hash_type& hash();
    array_type& array();

    // HASH only. Adds a new VAL (holding `value`) or a new empty ARRAY under `key`;
    // a child already under the key is deleted with its subtree and replaced in its
    // slot. Returns the new child, owned by this node.
    param_data* hash_insert_new_var(const std::string& key, const std::string& value);
    param_data* hash_insert_new_array(const std::string& key);

    // HASH only. Deletes the child under `key` with its subtree and erases the key
    // (the slot becomes a tombstone); an absent key changes nothing.
    void hash_erase_var(const std::string& key);

    // ARRAY only. Appends a new empty HASH (its table created with `hashSize` as
    // requested size), or a new VAL holding `value`; returns it, owned by this node.
    param_data* array_insert_new_hash(std::int64_t hashSize = kHashInitialSize);
    param_data* array_insert_new_var(const std::string& value);

private:
    param_data* hash_put(const std::string& key, param_data* node);

    e_value_type type;
    // The payload lives in the node itself, one heap block per node: a page's
    // tree holds thousands of nodes, most of them short texts. The constructor
    // and destructor create and destroy the member that `type` names.
    union payload_type {
        payload_type() {}
        ~payload_type() {}
        std::string val;
        array_type array;
        hash_type hash;
    } payload;
};

}  // namespace template_parser_ns

#endif
