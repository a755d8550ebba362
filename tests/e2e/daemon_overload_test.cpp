// korvelin_fg under a flood it cannot keep up with: one pinger sends a datagram
// about every millisecond, each changing all eight inputs (eight alarm scripts
// when applied), while a second pinger sends once a second. The daemon drops
// what it cannot apply within about a second of its arrival: once both stop,
// the scripts of their old datagrams end soon, both pingers go Dead on time,
// and nothing they sent before revives them.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::DaemonConf;
using daemon_e2e::PingerConf;
using OverloadTest = daemon_e2e::DaemonTest;

constexpr char kFlood[] = "127.0.0.2";
constexpr char kQuiet[] = "127.0.0.3";

// Seconds since boot: the clock the alarm script stamps its calls with.
double Uptime() {
  std::ifstream in("/proc/uptime");
  double up = -1;
  in >> up;
  return up;
}

struct StampedCall {
  double time;
  std::string event;
  std::string ip;
};

// An alarm script that appends "<uptime> <event> <pinger address>" to
// dir/stamped.log, reading the time without starting another program.
std::string WriteStampingScript(const e2e::TempDir& dir) {
  return dir.Write("stamped.sh",
                   "#!/bin/sh\n"
                   "read up rest < /proc/uptime\n"
                   "echo \"$up $1 $2\" >> '" + dir.Path("stamped.log") + "'\n",
                   0755);
}

std::vector<StampedCall> ReadStampedCalls(const e2e::TempDir& dir) {
  std::vector<StampedCall> calls;
  std::istringstream lines(e2e::ReadFile(dir.Path("stamped.log")));
  std::string line;
  while (std::getline(lines, line)) {
    StampedCall call;
    if (std::istringstream(line) >> call.time >> call.event >> call.ip) calls.push_back(call);
  }
  return calls;
}

bool RunsOnTimeout(const StampedCall& call) { return call.event == "Warning" || call.event == "Dead"; }

TEST_F(OverloadTest, OldDatagramsStopRunningScriptsSoonAfterTheSendersStop) {
  DaemonConf conf;
  conf.script = WriteStampingScript(dir());
  conf.warning = 3;
  conf.dead = 6;
  for (const char* ip : {kFlood, kQuiet}) {
    conf.pingers.push_back(PingerConf{});
    conf.pingers.back().ip = ip;
  }
  ASSERT_TRUE(StartListening(conf));

  const auto sender = [&](const char* ip, const char* inputs, const char* intervalMs) {
    e2e::ProcessOptions options;
    options.argv = {e2e::ProgramPath("korvelin_sender"), "-q", "-s", ip, "-i", inputs,
                    "-c", "0", "-t", intervalMs};
    return Start(options);
  };
  e2e::Process* flood = sender(kFlood, "0,255", "1");
  e2e::Process* quiet = sender(kQuiet, "0", "1000");
  ASSERT_TRUE(flood && quiet);
  // Several seconds of flood however fast this machine runs scripts: far more
  // datagrams arrive than the daemon can apply, which used to pile up.
  const auto floodBits = [&] {
    size_t bits = 0;
    for (const StampedCall& c : ReadStampedCalls(dir()))
      bits += c.ip == kFlood && c.event.rfind("Bit", 0) == 0;
    return bits;
  };
  ASSERT_TRUE(e2e::WaitUntil([&] { return floodBits() >= 8 * 40; }, std::chrono::seconds(60)))
      << floodBits() << " Bit scripts";
  flood->Kill();
  quiet->Kill();
  const double stop = Uptime();

  // Warning 3 s and Dead 6 s after each pinger's last applied datagram.
  std::vector<StampedCall> calls;
  const auto deadAfterStop = [&](const std::string& ip) {
    for (const StampedCall& c : calls)
      if (c.ip == ip && c.event == "Dead" && c.time > stop) return true;
    return false;
  };
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return deadAfterStop(kFlood) && deadAfterStop(kQuiet);
      },
      std::chrono::seconds(60)))
      << "both pingers Dead after the stop";

  // Scripts run by datagrams later than the one-second age limit plus the
  // scripts of the last datagram applied, slow as they may be on a loaded
  // machine.
  size_t late = 0;
  std::string latest;
  double lastCall = stop;
  for (const StampedCall& c : calls) {
    lastCall = std::max(lastCall, c.time);
    if (!RunsOnTimeout(c) && c.time > stop + 5) {
      ++late;
      latest = c.event + " " + c.ip + " " + std::to_string(c.time - stop) + " s after the stop";
    }
  }
  EXPECT_EQ(late, 0u) << "scripts of datagrams applied long after they were sent; the latest: " << latest;
  EXPECT_LE(lastCall - stop, 20) << "the last script call, in seconds after the stop";
  for (const char* ip : {kFlood, kQuiet}) {
    std::string after;
    for (const StampedCall& c : calls)
      if (c.ip == ip && c.time > stop) after += c.event + " ";
    const size_t lastDead = after.rfind("Dead");
    EXPECT_TRUE(lastDead != std::string::npos && after.substr(lastDead) == "Dead ")
        << ip << " after the stop: " << after << "(Dead last: nothing sent before revives it)";
  }
}

}  // namespace
