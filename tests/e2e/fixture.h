// Test fixture owning a temporary directory and the programs a test starts.
#ifndef KORVELIN_TESTS_E2E_FIXTURE_H_
#define KORVELIN_TESTS_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "e2e/process.h"
#include "e2e/temp_dir.h"

namespace e2e {

// Base for end-to-end test fixtures (TEST_F(MyTest, ...) with
// `class MyTest : public e2e::Test {}`, or `using MyTest = e2e::Test;`).
// Processes are killed before the directory is removed. A sanitizer report in
// a program's standard error fails the test; when the test failed, TearDown
// prints each program's status, standard output and standard error.
class Test : public ::testing::Test {
 protected:
  void TearDown() override;

  const TempDir& dir() const { return dir_; }

  // Starts a program owned by the fixture. Unless the options say otherwise,
  // standard output and error go to dir()/<name>.<n>.stdout / .stderr, and
  // SNMPCONFPATH, SNMP_PERSISTENT_DIR and MIBS point the Net-SNMP library at
  // dir()/snmp-conf and dir()/snmp-persist and load no MIB modules.
  // Returns null after recording a test failure when it cannot start; use
  // ASSERT_NE(p, nullptr) or ASSERT_TRUE(p).
  Process* Start(ProcessOptions options);

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_FIXTURE_H_
