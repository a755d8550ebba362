#include "loader_base.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace template_parser_ns {

loader_base::~loader_base() {}

void loader_base::load_file(const std::string& name) {
    data.clear();
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) throw std::logic_error("Cannot open file '" + name + "' for reading.");
    char buffer[kChunkSize + 1];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, kChunkSize, f);
        buffer[n] = '\0';
        data.append(buffer, std::strlen(buffer));
        if (n == kChunkSize) continue;
        // A short read is the end of the file or an error (a directory, a failing
        // device); an error must not pass for a complete file.
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            data.clear();
            throw std::logic_error("Cannot read file '" + name + "'.");
        }
        return;
    }
}

}  // namespace template_parser_ns
