// Tests of the end-to-end harness itself: the private network namespace,
// child processes, commands and datagrams from chosen loopback addresses.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "e2e/harness.h"

namespace {

using HarnessTest = e2e::Test;

// Path of the running test binary, used to rerun it with a filter; empty if readlink fails, and
// the returned length bounds the string because readlink writes no terminator.
std::string SelfExe() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// atol reads the leading digits and ignores the trailing line feed of a pid written with echo;
// text without a number gives 0.
pid_t ReadPid(const std::string& text) { return static_cast<pid_t>(std::atol(text.c_str())); }

TEST(NetworkNamespace, IsPrivateWithLoopbackUp) {
  EXPECT_TRUE(e2e::InPrivateNetworkNamespace());
  // Port 0 lets the kernel choose; binding to these loopback addresses needs loopback up in the
  // test's namespace.
  for (int n : {1, 2, 3, 200}) {
    e2e::UdpSocket socket;
    std::string error;
    EXPECT_TRUE(socket.Bind(e2e::LoopbackAddress(n), 0, &error)) << n << ": " << error;
  }
}

// Run only as the inner half of TwoProcessesHoldTheFixedPortsAtOnce.
TEST(NetworkNamespace, DISABLED_BindsTheFixedPorts) {
  // DISABLED_ tests run only when --gtest_also_run_disabled_tests is given, as the outer test
  // does.
  e2e::UdpSocket daemon_port, snmp_port;
  std::string error;
  EXPECT_TRUE(daemon_port.Bind("0.0.0.0", 4000, &error)) << error;
  EXPECT_TRUE(snmp_port.Bind("0.0.0.0", 161, &error)) << error;
}

TEST(NetworkNamespace, TwoProcessesHoldTheFixedPortsAtOnce) {
  e2e::UdpSocket daemon_port, snmp_port;
  std::string error;
  ASSERT_TRUE(daemon_port.Bind("0.0.0.0", 4000, &error)) << error;
  ASSERT_TRUE(snmp_port.Bind("0.0.0.0", 161, &error)) << error;
  e2e::UdpSocket clash;
  EXPECT_FALSE(clash.Bind("127.0.0.1", 4000)) << "the port is bound once per namespace";

  // A second test process binds the same ports while this one holds them.
  e2e::CommandResult inner = e2e::RunCommand(
      {SelfExe(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=NetworkNamespace.DISABLED_BindsTheFixedPorts"});
  // The inner run is a separate test process with its own network namespace, so its binds succeed
  // while this process holds the same ports.
  EXPECT_EQ(inner.exit_code, 0) << inner.Describe() << "\n" << inner.out;
  // Checks that the filter matched and the test really ran; a filter matching nothing would also
  // exit 0.
  EXPECT_NE(inner.out.find("[  PASSED  ] 1 test"), std::string::npos) << inner.out;
}

TEST_F(HarnessTest, ProgramSeesEachSenderAddress) {
  static const char* const kSenders[] = {"127.0.0.2", "127.0.0.3", "127.0.0.3", "127.0.0.77"};
  const int count = sizeof kSenders / sizeof kSenders[0];
  e2e::ProcessOptions options;
  // udp_listen takes an address, a port and the number of datagrams to receive before exiting, and
  // prints one line per datagram: source, length, bytes in hex.
  options.argv = {e2e::ProgramPath("udp_listen"), "0.0.0.0", "4000", std::to_string(count)};
  e2e::Process* listener = Start(options);
  ASSERT_TRUE(listener);
  ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); }))
      << listener->Describe() << ": " << listener->Stderr();

  for (int i = 0; i < count; ++i) {
    std::string error;
    std::string bytes = "ping" + std::to_string(i);
    EXPECT_TRUE(e2e::SendDatagram(kSenders[i], 4000, bytes, &error)) << kSenders[i] << ": " << error;
  }
  ASSERT_TRUE(listener->WaitExit(e2e::kDefaultTimeout)) << listener->Stdout();
  EXPECT_EQ(listener->exit_code(), 0) << listener->Describe();

  std::istringstream lines(listener->Stdout());
  for (int i = 0; i < count; ++i) {
    std::string line, source, length, hex;
    ASSERT_TRUE(std::getline(lines, line)) << "datagram " << i << " missing";
    std::istringstream(line) >> source >> length >> hex;
    // The source may carry a ":port" suffix, cut off here.
    EXPECT_EQ(source.substr(0, source.find(':')), kSenders[i]) << line;
    // "ping" plus one digit is five bytes.
    EXPECT_EQ(length, "5") << line;
    // The last byte is the ASCII digit of i, 0x30 + i, so datagram 2 ends in "32"; this holds
    // because count is below 10.
    EXPECT_EQ(hex, "70696e67" + std::to_string(30 + i)) << line;
  }
}

TEST_F(HarnessTest, ProgramThatCannotBindReportsIt) {
  e2e::UdpSocket holder;
  ASSERT_TRUE(holder.Bind("0.0.0.0", 4000));
  e2e::CommandResult result =
      e2e::RunCommand({e2e::ProgramPath("udp_listen"), "0.0.0.0", "4000", "1"});
  // udp_listen reports a failed bind with status 2 and "bind: " before the system's message.
  EXPECT_EQ(result.exit_code, 2) << result.Describe();
  EXPECT_EQ(result.err, "bind: Address already in use\n");
}

TEST_F(HarnessTest, EnvironmentDirectoryAndOutputReachTheChild) {
  // Set in the test process itself, so the child would inherit it unless unset_env removes it.
  setenv("E2E_REMOVED", "x", 1);
  e2e::ProcessOptions options;
  options.argv = {"sh", "-c",
                  "pwd; printf '%s|%s\\n' \"$E2E_VALUE\" \"${E2E_REMOVED-unset}\"; "
                  "echo problem >&2; exit 7"};
  // Quotes and $ arrive verbatim: the value is passed through the environment, not parsed by a
  // shell.
  options.env["E2E_VALUE"] = "a \"b\" $c";
  options.unset_env = {"E2E_REMOVED"};
  options.cwd = dir().path();
  e2e::Process* child = Start(options);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->WaitExit(e2e::kDefaultTimeout));
  EXPECT_EQ(child->exit_code(), 7);
  EXPECT_EQ(child->Describe(), "exited with status 7");
  EXPECT_EQ(child->Stdout(), dir().path() + "\na \"b\" $c|unset\n");
  EXPECT_EQ(child->Stderr(), "problem\n");
}

TEST_F(HarnessTest, StartFailuresAreReported) {
  static const struct {
    const char* program;
    const char* cwd;
    const char* expected;
  } cases[] = {
      {"/nonexistent/program", "", "exec for '/nonexistent/program': No such file or directory"},
      {"no-such-program-on-path", "", "exec for 'no-such-program-on-path': No such file"},
      {"true", "/nonexistent", "chdir for 'true': No such file or directory"},
  };
  for (const auto& c : cases) {
    e2e::ProcessOptions options;
    options.argv = {c.program};
    options.cwd = c.cwd;
    e2e::Process process;
    std::string error;
    // Start fails and returns the failing step and the program's name as the error, rather than
    // giving a child that exits.
    EXPECT_FALSE(process.Start(options, &error)) << c.program;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.program << ": " << error;
  }
}

TEST_F(HarnessTest, SignalEndsTheChildAndWaitKeepsItsStatus) {
  e2e::ProcessOptions options;
  options.argv = {"sleep", "1000"};
  e2e::Process* child = Start(options);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->IsRunning());
  // A wait that times out leaves the child running and reported as such.
  EXPECT_FALSE(child->WaitExit(std::chrono::milliseconds(20)));
  EXPECT_EQ(child->Describe(), "running");
  ASSERT_TRUE(child->Signal(SIGTERM));
  ASSERT_TRUE(child->WaitExit(e2e::kDefaultTimeout));
  EXPECT_FALSE(child->IsRunning());
  // A child ended by a signal has exit_code -1 and the signal in term_signal.
  EXPECT_EQ(child->exit_code(), -1);
  EXPECT_EQ(child->term_signal(), SIGTERM);
  EXPECT_EQ(child->Describe(), "killed by signal 15 (SIGTERM)");
  // Once reaped, the pid may belong to another process, so Signal refuses.
  EXPECT_FALSE(child->Signal(SIGTERM)) << "no signal to a reaped pid";
}

TEST_F(HarnessTest, KillTakesTheWholeProcessGroup) {
  pid_t grandchild;
  {
    e2e::Process child;
    e2e::ProcessOptions options;
    // The shell's background sleep stays in its process group; its pid goes to the file
    // grandchild.
    options.argv = {"sh", "-c", "sleep 1000 & echo $! > grandchild; wait"};
    options.cwd = dir().path();
    ASSERT_TRUE(child.Start(options));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !dir().Read("grandchild").empty(); }));
    grandchild = ReadPid(dir().Read("grandchild"));
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(e2e::ProcessAlive(grandchild));
  }  // destroyed here, as when an assertion leaves the test early
  // Destroying the Process kills its whole group, so the grandchild dies too; WaitUntil allows for
  // the delay before it is gone.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(grandchild); }));
}

TEST_F(HarnessTest, DetachedOrphanIsAdoptedAndCanBeWaitedFor) {
  e2e::ProcessOptions options;
  // setsid puts the sleep in a new session, outside the shell's process group, so it outlives the
  // shell.
  options.argv = {"sh", "-c", "setsid sleep 1000 & echo $! > orphan"};
  options.cwd = dir().path();
  e2e::Process* parent = Start(options);
  ASSERT_TRUE(parent);
  ASSERT_TRUE(parent->WaitExit(e2e::kDefaultTimeout));
  EXPECT_EQ(parent->exit_code(), 0);
  pid_t orphan = ReadPid(dir().Read("orphan"));
  ASSERT_GT(orphan, 0);
  // Re-parented to the test process, the orphan can be signalled and reaped.
  ASSERT_TRUE(e2e::WaitUntil([&] {
    // After the shell exits, the orphan is re-parented to this test process and shows up among its
    // children.
    for (pid_t pid : e2e::ChildPids()) {
      if (pid == orphan) return true;
    }
    return false;
  }));
  ASSERT_EQ(kill(orphan, SIGTERM), 0);
  int status = 0;
  // The orphan is not owned by the fixture, so the test must end and reap it itself.
  ASSERT_TRUE(e2e::WaitChildExit(orphan, e2e::kDefaultTimeout, &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(HarnessTest, ChildCanRunAsAnotherUser) {
  std::string secret = dir().Write("secret", "x", 0600);
  e2e::ProcessOptions options;
  // id -G must print only the new group, so no supplementary group of the test process is kept;
  // cat then fails on the 0600 file.
  options.argv = {"sh", "-c", "id -u; id -g; id -G; cat secret"};
  options.cwd = dir().path();
  options.uid = 65534;
  options.gid = 65534;
  e2e::CommandResult result = e2e::RunCommand(options);
  // Non-zero because cat is denied the file.
  EXPECT_NE(result.exit_code, 0) << result.Describe();
  EXPECT_EQ(result.out, "65534\n65534\n65534\n");
  EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
}

// Run only as the inner half of SanitizerReportOfAProgramFailsTheTest.
TEST_F(HarnessTest, DISABLED_ProgramReportsASanitizerFinding) {
  e2e::ProcessOptions options;
  // "ThreadSanitizer:" contains "Sanitizer:", which TearDown looks for, even though the command
  // itself succeeds.
  options.argv = {"sh", "-c", "echo 'WARNING: ThreadSanitizer: data race (pid=1)' >&2"};
  e2e::Process* child = Start(options);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->WaitExit(e2e::kDefaultTimeout));
  EXPECT_EQ(child->exit_code(), 0);
}

TEST(HarnessFixture, SanitizerReportOfAProgramFailsTheTest) {
  e2e::CommandResult inner = e2e::RunCommand(
      {SelfExe(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=HarnessTest.DISABLED_ProgramReportsASanitizerFinding"});
  // Status 1: the only failure is the one TearDown adds after the test body has passed.
  EXPECT_EQ(inner.exit_code, 1) << inner.Describe() << "\n" << inner.out;
  EXPECT_NE(inner.out.find("reported \"Sanitizer:\""), std::string::npos) << inner.out;
  EXPECT_NE(inner.out.find("[  FAILED  ] 1 test"), std::string::npos) << inner.out;
}

TEST(RunCommand, CapturesOutputAndStatus) {
  e2e::CommandResult result = e2e::RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err\n");
  // Describe quotes the argv joined by spaces, then gives the status and the standard error.
  EXPECT_EQ(result.Describe(), "'sh -c echo out; echo err >&2; exit 3' exited with status 3; stderr: err\n");
}

TEST(RunCommand, KillsACommandThatOutlivesItsTimeout) {
  // After the 50 ms timeout the command is killed with SIGKILL and timed_out is set.
  e2e::CommandResult result = e2e::RunCommand({"sleep", "1000"}, std::chrono::milliseconds(50));
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.term_signal, SIGKILL);
}

TEST(WaitUntil, ReturnsOnceTheConditionHoldsOrAtTheDeadline) {
  int calls = 0;
  // The condition is polled until it first holds: true on the third call, with no call after.
  EXPECT_TRUE(e2e::WaitUntil([&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e2e::WaitUntil([] { return false; }, std::chrono::milliseconds(50)));
  // On a timeout, false comes no earlier than the deadline.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(UdpSocket, BoundPortIsFoundWithItsSocket) {
  e2e::UdpSocket socket;
  // Port 0: the kernel picks a free port, read back with local_port.
  ASSERT_TRUE(socket.Bind("127.0.0.1", 0));
  const uint16_t port = socket.local_port();
  char link[64] = "";
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(socket.fd())).c_str(), link,
                             sizeof link - 1);
  ASSERT_GT(n, 0);
  // The inode found for the port matches the socket's own descriptor link in /proc/self/fd.
  EXPECT_EQ("socket:[" + e2e::UdpPortInode(port) + "]", std::string(link, static_cast<size_t>(n)));
  EXPECT_TRUE(e2e::IsUdpPortBound(port));
  // Move-assigning an empty socket closes the old one, after which the port is no longer found.
  socket = e2e::UdpSocket();
  EXPECT_EQ("", e2e::UdpPortInode(port));
  EXPECT_FALSE(e2e::IsUdpPortBound(port));
}

TEST(UdpSocket, ReceivesWithSourceAndTimesOut) {
  e2e::UdpSocket receiver, sender;
  ASSERT_TRUE(receiver.Bind("127.0.0.1", 0));
  ASSERT_TRUE(sender.Bind("127.0.0.9", 0));
  std::string bytes, from;
  uint16_t from_port = 0;
  // With nothing sent, Receive fails after the 10 ms timeout.
  EXPECT_FALSE(receiver.Receive(&bytes, &from, &from_port, std::chrono::milliseconds(10)));
  const unsigned char raw[] = {0, 1, 0xff};
  ASSERT_TRUE(sender.SendTo("127.0.0.1", receiver.local_port(), raw, sizeof raw));
  ASSERT_TRUE(receiver.Receive(&bytes, &from, &from_port, e2e::kDefaultTimeout));
  // The zero byte and 0xff arrive intact, all three bytes counted.
  EXPECT_EQ(bytes, std::string("\x00\x01\xff", 3));
  EXPECT_EQ(from, "127.0.0.9");
  EXPECT_EQ(from_port, sender.local_port());
  EXPECT_FALSE(sender.SendTo("localhost", 1, "x")) << "only dotted addresses";
}

}  // namespace
