// loader_base: reads a whole template file into memory.
#ifndef KORVELIN_TEMPLATE_PARSER_LOADER_BASE_H
#define KORVELIN_TEMPLATE_PARSER_LOADER_BASE_H

#include <cstddef>
#include <string>

namespace template_parser_ns {

// A derived class may replace load_file to take templates from elsewhere; the
// engine calls only load_file and get_data.
class loader_base {
public:
    loader_base() {}
    virtual ~loader_base();

    loader_base(const loader_base&) = delete;
    loader_base& operator=(const loader_base&) = delete;

    // Replaces data with the bytes of the regular file `name`, read in 16384-byte
    // chunks; a NUL byte cuts off the rest of its chunk. Errors (std::logic_error):
    // "Cannot open file '<name>' for reading."; "Cannot read file '<name>'." for a
    // read error or a file that is not a regular one (a directory, a FIFO, a
    // device), which is not waited for. data then holds nothing of the file.
    virtual void load_file(const std::string& name);

    // The address of the loaded text; valid as long as the loader. The next
    // load_file replaces the text.
    virtual std::string* get_data() { return &data; }

    static constexpr std::size_t kChunkSize = 16384;

protected:
    std::string data;
};

}  // namespace template_parser_ns

#endif
