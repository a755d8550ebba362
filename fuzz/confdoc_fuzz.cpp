// libFuzzer target: CONFDOC reads an arbitrary configuration file.
//
// Byte 0 of the input holds flags (bit 0: names compare without case, as the
// daemon's do; bit 1: "Script_name" and "Pinger" are required options), the rest
// is the file. Seeds start with '1' or '3'. The file is written to a file in a private temporary directory, which is also
// the working directory, so IncludeFile names without a '/' resolve there: beside
// the input lie a file that includes itself and a file with a section. Inputs that
// name IncludeFile together with a '/' or a macro are refused: the fuzzer must not
// read files outside that directory (a device such as /dev/zero never ends).
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "confdoc.h"

namespace {

// Diagnostics are formatted, as the daemon's are, and then dropped.
class QuietDocument : public ConfDocument {
public:
    explicit QuietDocument(CaseSensitive cs) : ConfDocument(cs) {}
    void error(int lineNum, const char* fileName, const char* fmt, ...) override {
        char line[512];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(line, sizeof line, fmt, ap);
        va_end(ap);
        (void)lineNum;
        (void)fileName;
    }
};

void WriteFile(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

const char* const kFiles[] = {"self.conf", "other.conf", "input.conf"};
char workDir[] = "/tmp/korvelin-confdoc-fuzz-XXXXXX";

void RemoveWorkDir() {
    for (const char* name : kFiles) unlink(name);
    rmdir(workDir);
}

// Creates the working directory once and removes it when the process exits
// normally (a crash leaves it behind for the reproducer).
bool MakeWorkDir() {
    if (mkdtemp(workDir) == nullptr || chdir(workDir) != 0) std::abort();
    WriteFile(kFiles[0], "a 1\nIncludeFile self.conf other.conf\n<S x>\nb 2\n</S>\n");
    WriteFile(kFiles[1], "<Pinger 10.0.0.1>\nname \"p\"\n<Bit0 d>\nOrder 0\n</Bit0>\n</Pinger>\n");
    std::atexit(RemoveWorkDir);
    return true;
}

bool Refused(const std::string& text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("includefile") != std::string::npos &&
           (text.find('/') != std::string::npos || text.find('$') != std::string::npos);
}

void Walk(const ConfDocument& doc, const ConfDocumentNode* node, int depth) {
    for (; node != nullptr; node = node->getNextNode()) {
        for (int i = 0; i < node->valuesCount; ++i) (void)std::strlen(node->getValue(i));
        (void)doc.findNode(node->getName(), node->parentNode, nullptr);
        if (depth < 64) Walk(doc, node->getChildNode(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MakeWorkDir();
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (Refused(text)) return -1;
    WriteFile("input.conf", text);

    static const char* const required[] = {"Script_name", "Pinger", nullptr};
    QuietDocument doc((data[0] & 1) ? ConfDocument::CASE_INSENSITIVE : ConfDocument::CASE_SENSITIVE);
    if (data[0] & 2) doc.setRequiredOptionNames(required);
    if (doc.setContent("input.conf") >= 0) Walk(doc, doc.getFirstNode(), 0);
    return 0;
}
