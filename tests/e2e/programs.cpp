/*
 * Keeps one process-wide map from target name to program path: SetProgramTable fills it from a
 * "target=path|..." string, and ProgramPath looks targets up in it.
 */
#include "e2e/programs.h"

#include <gtest/gtest.h>

#include <map>

namespace e2e {

namespace {

// A function-local static, so the map exists on first use whatever the order of static
// initialization.
std::map<std::string, std::string>& Table() {
  static std::map<std::string, std::string> table;
  return table;
}

}  // namespace

std::string ProgramPath(const std::string& target) {
  auto it = Table().find(target);
  if (it == Table().end()) {
    ADD_FAILURE() << "program '" << target
                  << "' unknown: name its target in korvelin_add_e2e_test(... PROGRAMS ...)";
    return std::string();
  }
  return it->second;
}

namespace internal {

void SetProgramTable(const char* table) {
  std::string text = table ? table : "";
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    std::string::size_type eq = entry.find('=');
    // Entries without '=' are skipped, a repeated target keeps its last path, and "a=b=c" maps "a"
    // to "b=c".
    if (eq != std::string::npos) Table()[entry.substr(0, eq)] = entry.substr(eq + 1);
    start = end + 1;
  }
}

}  // namespace internal

}  // namespace e2e
