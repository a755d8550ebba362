// Shared pieces of the daemon's end-to-end tests: configuration files, a
// recording alarm script and the calls it recorded.
#ifndef KORVELIN_TESTS_E2E_DAEMON_SUPPORT_H_
#define KORVELIN_TESTS_E2E_DAEMON_SUPPORT_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace daemon_e2e {

struct PingerConf {
  std::string ip;
  std::string name = "pinger";
  // Written into the configuration as they stand (quote them there).
  std::string address = "somewhere";
  std::string description = "something";
  int n = 0;
  // Extra lines inside the section (a Temperature subsection, ...).
  std::string extra;
  // The eight bit sections; empty: Bits().
  std::string bits;
};

struct DaemonConf {
  std::string script;  // Script_name
  std::string output = "page.html";
  int warning = 30;
  int dead = 60;
  std::vector<PingerConf> pingers;
};

// Bit sections 0..7 named in0..in7 with the given orders (digits, input
// order), normal value 0, state names "bad<N>"/"ok<N>".
std::string Bits(const std::string& orders = "01234567");

std::string ConfigText(const DaemonConf& conf);

// `script` and one pinger at 127.0.0.2 with the PingerConf defaults.
DaemonConf OnePinger(const std::string& script);

// Writes dir/alarm.sh, which appends each call to dir/calls.log (the number
// of arguments, then each argument, one per line) and prints
// "SCRIPT-OUT <event>" to its standard output. For the event
// `sleep_on_event` it then creates dir/sleeping and sleeps for a minute.
// Returns the script's path.
std::string WriteRecorderScript(const e2e::TempDir& dir,
                                const std::string& sleep_on_event = "");

// One recorded call: args[0] is the event name.
struct Call {
  std::vector<std::string> args;
  const std::string& event() const { return args.at(0); }
};

// The complete calls recorded so far in dir/calls.log.
std::vector<Call> ReadCalls(const e2e::TempDir& dir);

// The event names of `calls` whose argument 2 (the pinger's address) is `ip`
// (every call when ip is empty).
std::vector<std::string> Events(const std::vector<Call>& calls, const std::string& ip = "");

// Datagrams as the pinger at source_ip sends them to the daemon (port 4000).
bool SendFormat1(const std::string& source_ip, uint8_t inputs);
bool SendFormat2(const std::string& source_ip, uint8_t inputs, uint8_t reading);

// Pid of the process that holds a socket bound to UDP port 4000 in this
// network namespace, or -1.
pid_t DaemonPortOwner();

// Fixture: the daemon programs and their recorded calls.
class DaemonTest : public e2e::Test {
 protected:
  // Writes the configuration to dir()/korvelin.conf; the options run
  // `program` ("korvelin_fg" or "korvelin") on it in dir().
  e2e::ProcessOptions DaemonOptions(const DaemonConf& conf,
                                    const std::string& program = "korvelin_fg");
  // Starts DaemonOptions(conf, program). Null after a failure.
  e2e::Process* StartDaemon(const DaemonConf& conf, const std::string& program = "korvelin_fg");
  // Starts korvelin_fg and waits until port 4000 is bound and the output page
  // exists (so the SIGTERM/SIGINT handlers are in place).
  e2e::Process* StartListening(const DaemonConf& conf);
  // Waits until at least `count` calls are recorded; returns them all.
  std::vector<Call> WaitForCalls(size_t count,
                                 std::chrono::milliseconds timeout = e2e::kDefaultTimeout);
};

}  // namespace daemon_e2e

#endif  // KORVELIN_TESTS_E2E_DAEMON_SUPPORT_H_
