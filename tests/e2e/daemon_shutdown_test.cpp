// SIGTERM and SIGINT end korvelin_fg with status 0 shortly after the signal:
// idle, and while an alarm script is still running.
#include <csignal>
#include <chrono>
#include <string>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::OnePinger;
using ShutdownTest = daemon_e2e::DaemonTest;
using Clock = std::chrono::steady_clock;

const struct {
  const char* name;
  int sig;
} kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};

TEST_F(ShutdownTest, SignalEndsTheIdleDaemonWithStatusZero) {
  for (const auto& s : kSignals) {
    e2e::Process* daemon = StartListening(OnePinger("/bin/true"));
    ASSERT_TRUE(daemon) << s.name;
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(daemon->Signal(s.sig)) << s.name;
    ASSERT_TRUE(daemon->WaitExit(e2e::kDefaultTimeout)) << s.name << " did not end it";
    const auto took = Clock::now() - sent;
    EXPECT_EQ(daemon->exit_code(), 0) << s.name << ": " << daemon->Describe();
    // One writer turn of grace, and no waiting for a datagram.
    EXPECT_GE(took, std::chrono::milliseconds(100)) << s.name;
    EXPECT_LT(took, std::chrono::seconds(5)) << s.name;
    ASSERT_TRUE(e2e::WaitUntil([] { return !e2e::IsUdpPortBound(4000); })) << s.name;
  }
}

TEST_F(ShutdownTest, SignalEndsTheDaemonWhileAScriptSleeps) {
  for (const auto& s : kSignals) {
    std::remove(dir().Path("sleeping").c_str());
    e2e::Process* daemon =
        StartListening(OnePinger(daemon_e2e::WriteRecorderScript(dir(), "Alive")));
    ASSERT_TRUE(daemon) << s.name;
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36)) << s.name;
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(dir().Path("sleeping")); }))
        << s.name << ": the script never started";

    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(daemon->Signal(s.sig)) << s.name;
    ASSERT_TRUE(daemon->WaitExit(std::chrono::seconds(30)))
        << s.name << " was lost while the script ran";
    EXPECT_EQ(daemon->exit_code(), 0) << s.name << ": " << daemon->Describe();
    // The script sleeps for a minute; the daemon does not wait for it.
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10)) << s.name;
    e2e::KillStrayChildren();  // the orphaned script
  }
}

}  // namespace
