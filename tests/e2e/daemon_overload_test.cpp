// korvelin_fg while its state stays locked for seconds and while it is
// flooded. A slow Warning script holds the state for the whole writer's turn:
// an input that another pinger sets and clears meanwhile still runs both its
// scripts, in order, right after. A pinger that sends a datagram about every
// millisecond, each changing all eight inputs (eight alarm scripts when
// applied), gets far more in than the daemon can apply: a second pinger that
// sends twice a second stays Live throughout, and once both stop, the scripts
// of their old datagrams end within a few seconds, both pingers go Dead on
// time, and nothing they sent before revives them.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::DaemonConf;
using daemon_e2e::PingerConf;

constexpr char kFlood[] = "127.0.0.2";
constexpr char kQuiet[] = "127.0.0.3";
constexpr char kProbe[] = "127.0.0.4";
// In the slow-script tests: one pinger falls silent, the other keeps sending.
constexpr char kSilent[] = "127.0.0.2";
constexpr char kSteady[] = "127.0.0.3";

// Seconds since boot: the clock the alarm script stamps its calls with.
double Uptime() {
  std::ifstream in("/proc/uptime");
  double up = -1;
  in >> up;
  return up;
}

struct StampedCall {
  double time = 0;
  std::string event;
  std::string ip;
  std::string input0;  // state and state name of input 0, e.g. "1 ok0" (its normal value)
};

std::string Describe(const StampedCall& call) { return call.event + " " + call.ip + " " + call.input0; }

// An alarm script that appends "<uptime> <event> <pinger address> <input 0's
// state> <its state name>" to dir/stamped.log, reading the time without
// starting another program. The Warning of the pinger at `slow_ip` then takes
// `slow_seconds` more, and its end is stamped as a "WarningEnd" call.
std::string WriteStampingScript(const e2e::TempDir& dir, const std::string& slow_ip = "",
                                int slow_seconds = 0) {
  const std::string stamp =
      "read up rest < /proc/uptime\n"
      "echo \"$up $EVENT $2 $5 $6\" >> '" + dir.Path("stamped.log") + "'\n";
  return dir.Write("stamped.sh",
                   "#!/bin/sh\n"
                   "EVENT=$1\n" + stamp +
                   "if [ \"$1 $2\" = 'Warning " + slow_ip + "' ]; then\n"
                   "  sleep " + std::to_string(slow_seconds) + "\n"
                   "  EVENT=WarningEnd\n" + stamp +
                   "fi\n",
                   0755);
}

std::vector<StampedCall> ReadStampedCalls(const e2e::TempDir& dir) {
  std::vector<StampedCall> calls;
  std::istringstream lines(e2e::ReadFile(dir.Path("stamped.log")));
  std::string line;
  while (std::getline(lines, line)) {
    StampedCall call;
    std::istringstream fields(line);
    std::string state, name;
    if (!(fields >> call.time >> call.event >> call.ip >> state >> name)) continue;
    call.input0 = state + " " + name;
    calls.push_back(call);
  }
  return calls;
}

std::string Lines(const std::vector<StampedCall>& calls) {
  std::string text;
  for (const StampedCall& c : calls) text += std::to_string(c.time) + " " + Describe(c) + "\n";
  return text;
}

// The calls stamped after `time`.
std::vector<StampedCall> Since(const std::vector<StampedCall>& calls, double time) {
  std::vector<StampedCall> since;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(since),
               [&](const StampedCall& c) { return c.time > time; });
  return since;
}

bool RunsOnTimeout(const StampedCall& call) { return call.event == "Warning" || call.event == "Dead"; }

bool Has(const std::vector<StampedCall>& calls, const std::string& event, const std::string& ip) {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const StampedCall& c) { return c.event == event && c.ip == ip; });
}

DaemonConf Conf(const std::string& script, int warning, int dead,
                std::initializer_list<const char*> ips) {
  DaemonConf conf;
  conf.script = script;
  conf.warning = warning;
  conf.dead = dead;
  for (const char* ip : ips) {
    conf.pingers.push_back(PingerConf{});
    conf.pingers.back().ip = ip;
  }
  return conf;
}

class OverloadTest : public daemon_e2e::DaemonTest {
 protected:
  // korvelin_sender as the pinger at `ip`: format 2 datagrams with the given
  // inputs in turn, one every `interval_ms`, until killed.
  e2e::Process* StartSender(const char* ip, const char* inputs, const char* interval_ms) {
    e2e::ProcessOptions options;
    options.argv = {e2e::ProgramPath("korvelin_sender"), "-q", "-s", ip, "-i", inputs,
                    "-c", "0", "-t", interval_ms};
    return Start(options);
  }
};

struct StallCase {
  int warning;         // Ping_warning_timeout
  int script_seconds;  // how long the silent pinger's Warning script takes
};

std::ostream& operator<<(std::ostream& out, const StallCase& c) {
  return out << "Ping_warning_timeout " << c.warning << ", Warning script " << c.script_seconds
             << " s";
}

class SlowScriptTest : public OverloadTest, public ::testing::WithParamInterface<StallCase> {};

// The silent pinger's Warning script runs in the writer's turn with the state
// locked. An input the steady pinger sets and clears meanwhile runs both Bit
// scripts after it, the change first, and the steady pinger, which never
// stopped sending, does not go Warning.
TEST_P(SlowScriptTest, InputChangedDuringTheScriptRunsBothBitScriptsAfterIt) {
  const StallCase& c = GetParam();
  // Ping_timeout 60: the silent pinger is not Dead before the test ends.
  ASSERT_TRUE(StartListening(Conf(WriteStampingScript(dir(), kSilent, c.script_seconds), c.warning,
                                  60, {kSilent, kSteady})));
  ASSERT_TRUE(StartSender(kSteady, "0", "250"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(daemon_e2e::SendFormat2(kSilent, 0, 36));

  std::vector<StampedCall> calls;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return Has(calls, "Warning", kSilent);
      },
      std::chrono::seconds(c.warning + 20)))
      << c << ": no Warning for " << kSilent << "; calls:\n" << Lines(calls);
  // Input 0 set for one datagram; the sender's next one clears it.
  ASSERT_TRUE(daemon_e2e::SendFormat2(kSteady, 0x01, 36));
  calls = ReadStampedCalls(dir());
  ASSERT_FALSE(Has(calls, "WarningEnd", kSilent))
      << c << ": the input was set only after the Warning script had ended";

  const auto steadyBits = [&] {
    return std::count_if(calls.begin(), calls.end(), [](const StampedCall& call) {
      return call.ip == kSteady && call.event == "Bit0";
    });
  };
  e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return steadyBits() >= 2;
      },
      std::chrono::seconds(c.script_seconds) + e2e::kDefaultTimeout);
  std::vector<std::string> after;
  for (const StampedCall& call : calls)
    if (call.event != "Alive") after.push_back(Describe(call));
  // Input 0's normal value is 0: "1 ok0" while clear, "0 bad0" while set.
  const std::vector<std::string> expected = {
      "Warning 127.0.0.2 1 ok0", "WarningEnd 127.0.0.2 1 ok0", "Bit0 127.0.0.3 0 bad0",
      "Bit0 127.0.0.3 1 ok0"};
  EXPECT_EQ(after, expected) << c << ": the calls other than Alive; all calls:\n" << Lines(calls);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, SlowScriptTest,
                         ::testing::Values(StallCase{6, 3}, StallCase{10, 5}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                           return "Warning" + std::to_string(info.param.warning) + "Script" +
                                  std::to_string(info.param.script_seconds) + "s";
                         });

TEST_F(OverloadTest, QuietPingerStaysLiveThroughAFloodAndOldDatagramsEndSoonAfter) {
  ASSERT_TRUE(StartListening(Conf(WriteStampingScript(dir()), 3, 6, {kFlood, kQuiet, kProbe})));
  const double start = Uptime();
  e2e::Process* flood = StartSender(kFlood, "0,255", "1");
  e2e::Process* quiet = StartSender(kQuiet, "0", "500");
  ASSERT_TRUE(flood && quiet);

  // 30 s of flood, cut short if the quiet pinger goes Warning or Dead.
  std::vector<StampedCall> calls;
  e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return std::any_of(calls.begin(), calls.end(), [](const StampedCall& c) {
          return c.ip == kQuiet && RunsOnTimeout(c);
        });
      },
      std::chrono::seconds(30));
  flood->Kill();
  quiet->Kill();
  const double stop = Uptime();

  // Warning 3 s and Dead 6 s after each pinger's last applied datagram. Then
  // one datagram from a third pinger: datagrams are applied in arrival order,
  // so once its Alive is there, every datagram sent before has been applied
  // or dropped and the calls of the other two are complete.
  const auto deadAfterStop = [&](const char* ip) {
    return std::any_of(calls.begin(), calls.end(), [&](const StampedCall& c) {
      return c.ip == ip && c.event == "Dead" && c.time > stop;
    });
  };
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return deadAfterStop(kFlood) && deadAfterStop(kQuiet);
      },
      std::chrono::seconds(60)))
      << "both pingers Dead after the stop; the calls after it:\n" << Lines(Since(calls, stop));
  ASSERT_TRUE(daemon_e2e::SendFormat2(kProbe, 0, 36));
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        calls = ReadStampedCalls(dir());
        return Has(calls, "Alive", kProbe);
      },
      std::chrono::seconds(60)))
      << "no Alive for " << kProbe;

  size_t floodBits = 0;
  std::vector<std::string> quietWhileSending;
  std::string quietTimes;
  for (const StampedCall& c : calls) {
    if (c.time > stop) continue;
    floodBits += c.ip == kFlood && c.event.rfind("Bit", 0) == 0;
    if (c.ip != kQuiet) continue;
    quietWhileSending.push_back(c.event);
    quietTimes += " " + c.event + " " + std::to_string(c.time - start);
  }
  // The flood reached the daemon: each of its datagrams applied runs eight
  // scripts, and it sends far more than any machine runs.
  EXPECT_GE(floodBits, 8u * 10) << "Bit scripts of " << kFlood << " during the flood";
  EXPECT_EQ(quietWhileSending, std::vector<std::string>{"Alive"})
      << kQuiet << "'s calls while it sent every 500 ms, in seconds after the flood began:"
      << quietTimes << " (the flood stopped at " << std::to_string(stop - start) << ")";

  // A datagram waits at most Ping_warning_timeout (3 s) for its turn; add the
  // scripts of the last ones applied, slow as they may be on a loaded machine.
  constexpr double kLateAfterStop = 6;
  size_t late = 0;
  std::string latest;
  double lastCall = stop;
  for (const StampedCall& c : calls) {
    if (c.ip == kProbe) continue;
    lastCall = std::max(lastCall, c.time);
    if (!RunsOnTimeout(c) && c.time > stop + kLateAfterStop) {
      ++late;
      latest = Describe(c) + " " + std::to_string(c.time - stop) + " s after the stop";
    }
  }
  EXPECT_EQ(late, 0u) << "scripts of datagrams applied more than " << kLateAfterStop
                      << " s after the stop; the latest: " << latest;
  EXPECT_LE(lastCall - stop, 20) << "the last script call, in seconds after the stop";
  // Nothing a pinger sent before it went Dead revives it: after the stop, its
  // calls end at its one Dead.
  for (const char* ip : {kFlood, kQuiet}) {
    std::vector<std::string> after;
    for (const StampedCall& c : Since(calls, stop))
      if (c.ip == ip) after.push_back(c.event);
    std::string text;
    for (const std::string& event : after) text += event + " ";
    EXPECT_TRUE(!after.empty() && after.back() == "Dead" &&
                std::count(after.begin(), after.end(), "Dead") == 1)
        << ip << " after the stop: " << text;
  }
}

}  // namespace
