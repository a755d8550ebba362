// End-to-end test harness: everything a test needs, in one include.
//
//   #include "e2e/harness.h"
//   using DaemonTest = e2e::Test;
//   TEST_F(DaemonTest, SaysAlive) {
//     e2e::ProcessOptions o;
//     o.argv = {e2e::ProgramPath("korvelin_fg"), dir().Write("k.conf", "...")};
//     o.cwd = dir().path();
//     e2e::Process* daemon = Start(o);
//     ASSERT_TRUE(daemon);
//     ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); }));
//     ASSERT_TRUE(e2e::SendDatagram(e2e::LoopbackAddress(2), 4000, bytes));
//     EXPECT_TRUE(e2e::WaitUntil([&] { return dir().Read("log").find("Alive") != std::string::npos; }));
//   }
//
// Every test case runs as its own process in its own network namespace (see
// main.h); programs started from it share that namespace.
#ifndef KORVELIN_TESTS_E2E_HARNESS_H_
#define KORVELIN_TESTS_E2E_HARNESS_H_

#include "e2e/command.h"
#include "e2e/fixture.h"
#include "e2e/netns.h"
#include "e2e/process.h"
#include "e2e/programs.h"
#include "e2e/temp_dir.h"
#include "e2e/udp.h"
#include "e2e/wait.h"

#endif  // KORVELIN_TESTS_E2E_HARNESS_H_
