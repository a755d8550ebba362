/*
 * Provides the CONFDOC test helpers: a scoped change of working directory, a document load that
 * captures what the parser writes to standard error, and a recursive one-line dump of a node tree.
 * Dump follows each sibling chain through getNextNode and descends through getChildNode, and it
 * reads each node's values by index until getValue returns null.
 */
#include "confdoc_test_util.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace confdoc_test {

namespace fs = std::filesystem;

// previous_ is read before the change so the destructor can return to it; if current_path(dir)
// throws, the object is never built and nothing has to be restored.
WorkingDir::WorkingDir(const std::string& dir) : previous_(fs::current_path().string())
{
    fs::current_path(dir);
}

WorkingDir::~WorkingDir()
{
    // The error_code overload is used because a destructor must not throw; if the old directory is
    // gone, the working directory stays where it is.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

LoadResult Load(ConfDocument& doc, const std::string& path)
{
    // Capture starts before setContent, so the parser's diagnostics land in stderrText instead of
    // the test log.
    testing::internal::CaptureStderr();
    int result = doc.setContent(path.c_str());
    return {result, testing::internal::GetCapturedStderr()};
}

namespace {

std::string Escaped(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else
            out += *p;
    }
    return out;
}

void DumpSiblings(const ConfDocumentNode* node, const ConfDocumentNode* parent, std::string& out)
{
    for (bool first = true; node != nullptr; node = node->getNextNode(), first = false) {
        EXPECT_EQ(parent, node->parentNode) << "node " << node->getName();
        if (!first)
            out += ' ';
        out += Escaped(node->getName());
        // Values are read until getValue returns null, so a node n with values a and b dumps as
        // n=<a>=<b>.
        for (int i = 0; node->getValue(i) != nullptr; ++i)
            out += "=<" + Escaped(node->getValue(i)) + ">";
        if (node->getChildNode() != nullptr) {
            out += '{';
            DumpSiblings(node->getChildNode(), node, out);
            out += '}';
        }
    }
}

} // namespace

std::string Dump(const ConfDocument& doc)
{
    std::string out;
    DumpSiblings(doc.getFirstNode(), nullptr, out);
    return out;
}

std::string Diagnostic(const std::string& file, int line, const std::string& message)
{
    return "CONFDOC: file '" + file + "', line " + std::to_string(line) + ": " + message + "\n";
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    // When realpath fails, for example on a missing file, the path comes back unchanged.
    if (realpath(path.c_str(), buf) == nullptr)
        return path;
    return buf;
}

} // namespace confdoc_test
