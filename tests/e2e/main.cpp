#include "e2e/main.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/netns.h"
#include "e2e/process.h"
#include "e2e/programs.h"

namespace e2e {

namespace {

class StrayChildKiller : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& info) override {
    std::vector<pid_t> killed = KillStrayChildren();
    if (!killed.empty()) {
      std::fprintf(stderr, "e2e: %s.%s left %zu child process(es) running; killed them\n",
                   info.test_suite_name(), info.name(), killed.size());
    }
  }
};

}  // namespace

int RunTests(int argc, char** argv, const char* programs) {
  internal::SetProgramTable(programs);
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  }
  if (!listing) {
    // Before gtest or anything else can start a thread: unshare moves only
    // the calling thread.
    std::string error;
    if (!EnterPrivateNetworkNamespace(&error)) {
      std::fprintf(stderr, "e2e: cannot enter a private network namespace: %s\n", error.c_str());
      return 1;
    }
    // Orphans of the programs under test (a daemon's detached child) are
    // re-parented here, where the tests can wait for them and kill them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  testing::InitGoogleTest(&argc, argv);
  if (!listing) testing::UnitTest::GetInstance()->listeners().Append(new StrayChildKiller);
  int result = RUN_ALL_TESTS();
  if (!listing) KillStrayChildren();
  return result;
}

}  // namespace e2e
