// Where template_text may read included files from.
#include "template_text.h"

#include <stdexcept>

namespace template_parser_ns {

namespace {

// The path with doubled slashes, "./" and "../" resolved; false when a "../"
// climbs above the first piece.
bool normalise(const std::string& joined, std::string& normal) {
    // Pieces run up to and including a '/' that no backslash precedes.
    std::vector<std::string> kept;
    std::string piece;
    std::size_t index = 0;
    auto take = [&]() {
        const bool first = index++ == 0;
        if (!first && (piece == "/" || piece == "./")) return true;
        if (piece == "../") {
            if (kept.empty()) return false;
            kept.pop_back();
            return true;
        }
        kept.push_back(piece);
        return true;
    };
    for (std::size_t i = 0; i < joined.size(); ++i) {
        piece += joined[i];
        if (joined[i] == '/' && (i == 0 || joined[i - 1] != '\\')) {
            if (!take()) return false;
            piece.clear();
        }
    }
    if (!piece.empty() && !take()) return false;
    normal.clear();
    for (const std::string& p : kept) normal += p;
    return true;
}

// The path lies below the directory: it starts with the directory and a '/'.
bool below(const std::string& path, const std::string& dir) {
    if (path.compare(0, dir.size(), dir) != 0) return false;
    if (dir.back() == '/') return true;
    return path.size() > dir.size() && path[dir.size()] == '/';
}

}  // namespace

void template_text::check_include_file(const std::string& name, std::string& path) {
    path.clear();
    const std::string at = " at line " + format_decimal(line) + " column " + format_decimal(column) + ".";
    for (const std::string& dir : includeDirs) {
        if (dir.empty()) continue;
        if (!name.empty() && name[0] == '/')
            path = name;
        else
            path = dir + (dir.back() == '/' ? "" : "/") + name;
        std::string normal;
        if (!normalise(path, normal)) throw std::logic_error("Invalid Path for include: '" + path + "'" + at);
        if (!normal.empty() && below(normal, dir)) {
            path = normal;
            return;
        }
    }
    throw std::logic_error("File: '" + path + "' not in IncludePath" + at);
}

}  // namespace template_parser_ns
