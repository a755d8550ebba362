#include "loader_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace template_parser_ns {

loader_base::~loader_base() {}

void loader_base::load_file(const std::string& name) {
    data.clear();
    // Without O_NONBLOCK a FIFO would block the open until a writer comes; only a
    // regular file has an end that a read is sure to reach.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::logic_error("Cannot open file '" + name + "' for reading.");
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::logic_error("Cannot read file '" + name + "'.");
    }
    std::FILE* f = ::fdopen(fd, "r");
    if (f == nullptr) {
        ::close(fd);
        throw std::logic_error("Cannot open file '" + name + "' for reading.");
    }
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
