// korvelin and korvelin_fg started with one of the standard descriptors closed
// (`korvelin korvelin.conf 2>&-`, `korvelin_fg <&-`, as an init system or a
// careless wrapper may start them): the UDP socket must not take the free
// number, where detaching would replace it or the alarm scripts would inherit it.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

struct ClosedDescriptor {
  const char* program;
  int fd;
};

void PrintTo(const ClosedDescriptor& c, std::ostream* os) {
  *os << c.program << " with descriptor " << c.fd << " closed";
}

std::string CaseName(const ::testing::TestParamInfo<ClosedDescriptor>& info) {
  static const char* const kNames[] = {"Stdin", "Stdout", "Stderr"};
  return std::string(info.param.program) + "_" + kNames[info.param.fd] + "Closed";
}

// User plus system time of the whole process (all its threads), in seconds.
double CpuSeconds(pid_t pid) {
  const std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (comm) state ..." with utime and stime the 12th and 13th fields
  // after the name.
  const std::string::size_type close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  unsigned long utime = 0;
  unsigned long stime = 0;
  if (std::sscanf(stat.c_str() + close_paren + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string FdTarget(pid_t pid, int fd) {
  char link[256] = "";
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(),
                             link, sizeof link - 1);
  return std::string(link, n > 0 ? static_cast<size_t>(n) : 0);
}

// The daemon build's detached child is no Process of the fixture: ended here
// however the test leaves.
struct KillAtEnd {
  pid_t pid = -1;
  ~KillAtEnd() {
    if (pid > 0 && kill(pid, SIGKILL) == 0) e2e::WaitChildExit(pid, e2e::kDefaultTimeout, nullptr);
  }
};

class ClosedDescriptorTest : public daemon_e2e::DaemonTest,
                             public ::testing::WithParamInterface<ClosedDescriptor> {};

TEST_P(ClosedDescriptorTest, DatagramsRunScriptsWithoutTheSocketAndTheDaemonIdles) {
  const ClosedDescriptor& c = GetParam();
  const std::string label = ::testing::PrintToString(c);
  // Notes what the script's descriptors 0-2 lead to, then records the call.
  const std::string recorder = daemon_e2e::WriteRecorderScript(dir());
  const std::string script = dir().Write(
      "descriptors.sh",
      "#!/bin/sh\n"
      "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
      "echo \"$1: $fds\" >> '" + dir().Path("descriptors.log") + "'\n"
      "exec '" + recorder + "' \"$@\"\n",
      0755);

  e2e::ProcessOptions options = DaemonOptions(daemon_e2e::OnePinger(script), c.program);
  options.closed_fds = {c.fd};
  e2e::Process* started = Start(options);
  ASSERT_TRUE(started) << label;
  KillAtEnd detached;
  pid_t daemon = started->pid();
  if (std::string(c.program) == "korvelin") {
    ASSERT_TRUE(started->WaitExit(e2e::kDefaultTimeout)) << label << ": did not return";
    ASSERT_EQ(started->exit_code(), 0) << label << ": " << started->Describe();
    // Its detached child, now the test process's only child (see process.h).
    const std::vector<pid_t> children = e2e::ChildPids();
    ASSERT_EQ(children.size(), 1u) << label;
    daemon = detached.pid = children[0];
  }
  EXPECT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); })) << label;

  // Alive; then the second arrival, after which input changes run the script;
  // then input 0 leaves its normal value.
  for (const uint8_t inputs : {0x00, 0x00, 0x01})
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", inputs, 36)) << label;
  const std::vector<daemon_e2e::Call> calls = WaitForCalls(2);
  EXPECT_EQ(daemon_e2e::Events(calls), (std::vector<std::string>{"Alive", "Bit0"})) << label;

  EXPECT_EQ(daemon_e2e::DaemonPortOwner(), daemon) << label;
  EXPECT_EQ(FdTarget(daemon, c.fd), "/dev/null") << label;
  const std::string socket = "socket:[" + e2e::UdpPortInode(4000) + "]";
  const std::string seen = dir().Read("descriptors.log");
  EXPECT_NE(seen.find("Alive: "), std::string::npos) << label << ":\n" << seen;
  EXPECT_EQ(seen.find(socket), std::string::npos)
      << label << ", socket " << socket << ":\n" << seen;

  // Nothing arrives now: the receive loop waits in the kernel. This is a
  // measuring window, not a wait for something to happen.
  const auto window = std::chrono::milliseconds(1500);
  const double cpu_before = CpuSeconds(daemon);
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(window);
  const double cpu = CpuSeconds(daemon) - cpu_before;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  ASSERT_GE(cpu_before, 0) << label << ": no /proc entry for " << daemon;
  EXPECT_LT(cpu, 0.2 * wall) << label << ": " << cpu << " s of CPU in " << wall << " s";
}

INSTANTIATE_TEST_SUITE_P(StandardDescriptors, ClosedDescriptorTest,
                         ::testing::ValuesIn(std::vector<ClosedDescriptor>{
                             {"korvelin", 0}, {"korvelin", 1}, {"korvelin", 2},
                             {"korvelin_fg", 0}, {"korvelin_fg", 1}, {"korvelin_fg", 2}}),
                         CaseName);

}  // namespace
