/*
 * Builds and tears down the nodes of the variable tree. The constructor constructs the one union
 * member that `type` names, and the destructor deletes every child node before destroying that
 * member by hand. The typed accessors check `type` before handing out a member. Each insert helper
 * keeps a new child in a unique_ptr until it is stored, so a throw from allocation, copying or
 * insertion frees the child. hash_put is the shared path for HASH inserts: it hashes the key once
 * and uses that hash for both the lookup and the insert.
 */
#include "param_data.h"

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

namespace template_parser_ns {

// Placement new is needed because the union's own constructor constructs no member. If an unknown
// type throws here, there is nothing to undo, since the union's destructor does nothing.
param_data::param_data(e_value_type t, std::int64_t hashSize) : type(t) {
    switch (t) {
    case VAL:
        new (&payload.val) std::string;
        break;
    case ARRAY:
        new (&payload.array) array_type;
        break;
    case HASH:
        new (&payload.hash) hash_type(hashSize);
        break;
    default:
        throw std::logic_error("Unknown variable type!");
    }
}

param_data::~param_data() {
    switch (type) {
    case VAL:
        payload.val.~basic_string();
        break;
    case ARRAY:
        // The vector holds raw pointers and frees only its own buffer, so each child is deleted
        // before the vector itself is destroyed.
        for (param_data* child : payload.array) delete child;
        payload.array.~array_type();
        break;
    case HASH:
        // The table owns only its keys: the children go first.
        for (hash_type::iterator it = payload.hash.begin(); it != payload.hash.end(); ++it)
            delete it->value;
        payload.hash.~hash_type();
        break;
    }
}

std::string& param_data::val() {
    if (type != VAL) throw std::logic_error("ValType is not VAL");
    return payload.val;
}

param_data::hash_type& param_data::hash() {
    if (type != HASH) throw std::logic_error("ValType is not HASH");
    return payload.hash;
}

param_data::array_type& param_data::array() {
    if (type != ARRAY) throw std::logic_error("ValType is not ARRAY");
    return payload.array;
}

// Takes ownership of `node` at once, so a throwing insert cannot leak it. When the key is found,
// the old child is deleted and `node` takes its slot. Both paths return `node`.
param_data* param_data::hash_put(const std::string& key, param_data* node) {
    std::unique_ptr<param_data> owned(node);
    hash_type& h = payload.hash;
    // The key is hashed once here, and the same value goes to find and then to insert.
    const std::uint64_t hash = Hasher()(key);
    hash_type::iterator it = h.find(key, hash);
    if (it != h.end()) {
        // The key keeps its slot and the entry count stays.
        delete it->value;
        it->value = owned.release();
        return node;
    }
    // `owned` still holds the node during the insert, so if the insert throws, the node is
    // deleted; ownership passes to the table only after the insert returns.
    h.insert(pair_type{key, node}, hash);
    return owned.release();
}

param_data* param_data::hash_insert_new_var(const std::string& key, const std::string& value) {
    if (type != HASH) throw std::logic_error("ValType is not HASH");
    std::unique_ptr<param_data> node(new param_data(VAL));
    // If copying the text throws, the unique_ptr frees the half-built node.
    node->payload.val = value;
    return hash_put(key, node.release());
}

param_data* param_data::hash_insert_new_array(const std::string& key) {
    if (type != HASH) throw std::logic_error("ValType is not HASH");
    return hash_put(key, new param_data(ARRAY));
}

void param_data::hash_erase_var(const std::string& key) {
    hash_type& h = hash();
    const std::uint64_t hash = Hasher()(key);
    hash_type::iterator it = h.find(key, hash);
    if (it == h.end()) return;
    delete it->value;
    // The slot stops pointing at the deleted child before the key is erased.
    it->value = nullptr;
    h.erase(key, hash);
}

param_data* param_data::array_insert_new_hash(std::int64_t hashSize) {
    if (type != ARRAY) throw std::logic_error("ValType is not ARRAY");
    std::unique_ptr<param_data> node(new param_data(HASH, hashSize));
    // If push_back throws while growing the vector, the node is still held by the unique_ptr and
    // is freed; it is released only once the vector holds it.
    payload.array.push_back(node.get());
    return node.release();
}

param_data* param_data::array_insert_new_var(const std::string& value) {
    if (type != ARRAY) throw std::logic_error("ValType is not ARRAY");
    std::unique_ptr<param_data> node(new param_data(VAL));
    node->payload.val = value;
    payload.array.push_back(node.get());
    return node.release();
}

}  // namespace template_parser_ns
