// Key hashing and key comparison for the template engine's hash table.
#ifndef KORVELIN_TEMPLATE_PARSER_HASHER_H
#define KORVELIN_TEMPLATE_PARSER_HASHER_H

#include <cstdint>
#include <string>

namespace template_parser_ns {

// Maps a key to its 62-bit hash: h = 5381, then for every byte h = h * 33 XOR the
// byte read as a signed char and sign-extended to 64 bits; bits 62 and 63 of the
// result are always clear, so the table can keep its slot flags there.
// Examples: "" -> 5381, "a" -> 177604, "abc" -> 193409669,
// "\xE9" -> 2^62 - 177588 (the sign extension sets bits 18 to 61).
struct Hasher {
    std::uint64_t operator()(const std::string& key) const {
        std::uint64_t h = 5381;
        for (char c : key) {
            h *= 33;
            h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        }
        return h & ((std::uint64_t(1) << 62) - 1);
    }
};

// Two keys are equal when they have the same length and the same bytes
// (case-sensitive, no locale).
struct Comparator {
    bool operator()(const std::string& a, const std::string& b) const {
        return a == b;
    }
};

}  // namespace template_parser_ns

#endif
