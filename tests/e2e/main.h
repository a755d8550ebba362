// The main of every end-to-end test program (see korvelin_add_e2e_test).
#ifndef KORVELIN_TESTS_E2E_MAIN_H_
#define KORVELIN_TESTS_E2E_MAIN_H_

namespace e2e {

// Unless it only lists the tests (--gtest_list_tests, used by ctest's test
// discovery), enters a private network namespace with lo up and makes the
// process a child subreaper; then runs the tests, ending stray children
// after each. `programs` is the "target=path|..." table for ProgramPath.
// Returns the exit status for main.
int RunTests(int argc, char** argv, const char* programs);

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_MAIN_H_
