// Helpers shared by the CONFDOC tests: a scratch directory, loading a
// document with its standard error captured, and a one-line dump of a tree.
#ifndef KORVELIN_TESTS_CONFDOC_TEST_UTIL_H
#define KORVELIN_TESTS_CONFDOC_TEST_UTIL_H

#include "confdoc.h"
#include "e2e/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace confdoc_test {

// A fresh directory below the system's temporary directory (mode 0755, so a
// child that dropped its privileges can search it), removed with everything
// in it at destruction.
using ScratchDir = e2e::TempDir;

// Makes dir the working directory for the life of the object.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::string previous_;
};

struct LoadResult {
    int result;
    std::string stderrText;
};

// doc.setContent(path) with standard error captured.
LoadResult Load(ConfDocument& doc, const std::string& path);

// The tree in one line: top-level nodes separated by blanks, each node its
// name, then "=<value>" per value, then "{children}" for a node with
// children. Newlines and carriage returns in texts show as \n and \r. Also
// checks that every child's parentNode is its section.
std::string Dump(const ConfDocument& doc);

// "CONFDOC: file '<file>', line <line>: <message>\n"
std::string Diagnostic(const std::string& file, int line, const std::string& message);

// The real path of an existing file.
std::string RealPath(const std::string& path);

} // namespace confdoc_test

#endif
