// Build-tree paths of the programs an end-to-end test runs.
#ifndef KORVELIN_TESTS_E2E_PROGRAMS_H_
#define KORVELIN_TESTS_E2E_PROGRAMS_H_

#include <string>

namespace e2e {

// Path of the program built by CMake target `target`, which the test named in
// korvelin_add_e2e_test(... PROGRAMS <target>...). Records a non-fatal test
// failure and returns "" for a target that was not named.
std::string ProgramPath(const std::string& target);

namespace internal {
// Called by the e2e main with "target=path|target=path|...".
void SetProgramTable(const char* table);
}  // namespace internal

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_PROGRAMS_H_
