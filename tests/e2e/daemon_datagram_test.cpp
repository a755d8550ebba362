// korvelin_fg with real datagrams from several loopback addresses: what the
// alarm script receives, Warning and Dead, and input that must change nothing.
#include <string>
#include <vector>

#include "e2e/daemon_support.h"

namespace {

using daemon_e2e::Call;
using daemon_e2e::DaemonConf;
using daemon_e2e::Events;
using daemon_e2e::OnePinger;
using daemon_e2e::PingerConf;
using DatagramTest = daemon_e2e::DaemonTest;

std::vector<std::string> Strings(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

// The first call of `event` from the pinger at `ip`; an empty call if none.
Call Find(const std::vector<Call>& calls, const std::string& event, const std::string& ip) {
  for (const Call& c : calls) {
    if (c.args.size() > 1 && c.args[0] == event && c.args[1] == ip) return c;
  }
  ADD_FAILURE() << "no " << event << " from " << ip;
  return Call{};
}

TEST_F(DatagramTest, BothFormatsFromSeveralSendersReachTheScript) {
  DaemonConf conf;
  conf.script = daemon_e2e::WriteRecorderScript(dir());
  PingerConf two;
  two.ip = "127.0.0.2";
  two.name = "two";
  // In the configuration: \" is a literal quote, other backslashes stay.
  two.address = R"('say \"hi\" $HOME `id` C:\dir')";
  two.description = "''";
  two.n = 2;
  two.extra = "  <Temperature>\n    k 0.5\n    b -2\n  </Temperature>\n";
  // Orders: bit0 2, bit1 0, bit2 1, the rest their own number, so display
  // positions 0, 1, 2 show datagram bits 2, 0, 1.
  two.bits = daemon_e2e::Bits("20134567");
  PingerConf three;
  three.ip = "127.0.0.3";
  three.name = "three";
  three.address = "Hall";
  three.description = "'front door'";
  conf.pingers = {two, three};
  ASSERT_TRUE(StartListening(conf));

  // First datagram of each: Alive (and Timer, n 2, for .2), inputs taken silently.
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x05, 0x3C));
  ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.3", 0x80));
  // Not configured: ignored.
  ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.9", 0xFF));
  std::vector<Call> calls = WaitForCalls(3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(Events(calls, "127.0.0.2"), Strings({"Alive", "Timer"}));
  EXPECT_EQ(Events(calls, "127.0.0.3"), Strings({"Alive"}));

  const Call alive2 = Find(calls, "Alive", "127.0.0.2");
  ASSERT_EQ(alive2.args.size(), 21u);
  EXPECT_EQ(alive2.args[1], "127.0.0.2");
  EXPECT_EQ(alive2.args[2], "say \"hi\" $HOME `id` C:\\dir");
  EXPECT_EQ(alive2.args[3], "");
  // Inputs 0x05, normal values 0: datagram bits 0 and 2 are not normal.
  const std::vector<std::string> inputs2(alive2.args.begin() + 4, alive2.args.begin() + 20);
  EXPECT_EQ(inputs2, Strings({"0", "bad2", "0", "bad0", "1", "ok1", "1", "ok3", "1", "ok4",
                              "1", "ok5", "1", "ok6", "1", "ok7"}));
  // Reading 0x3C = 60: 60 * 0.5 - 2.
  EXPECT_EQ(alive2.args[20], "28.0");

  const Call alive3 = Find(calls, "Alive", "127.0.0.3");
  ASSERT_EQ(alive3.args.size(), 21u);
  EXPECT_EQ(alive3.args[2], "Hall");
  EXPECT_EQ(alive3.args[3], "front door");
  EXPECT_EQ(alive3.args[18], "0");
  EXPECT_EQ(alive3.args[19], "bad7");
  EXPECT_EQ(alive3.args[20], "36.0");  // format 1: reading 36, k 1, b 0

  // Second datagram: changes run no script yet (only one arrival time stored).
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x04, 0x3C));
  // Third: datagram bit 2 goes back to normal: event "Bit" + its order 1;
  // the reading 100 * 0.5 - 2 = 48 passes no limit (0..255).
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x00, 100));
  // Format 1 from .3: bit 7 back to normal, but only its second datagram.
  ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.3", 0x00));
  calls = WaitForCalls(5);
  EXPECT_EQ(Events(calls, "127.0.0.2"), Strings({"Alive", "Timer", "Timer", "Bit1"}));
  EXPECT_EQ(Events(calls, "127.0.0.3"), Strings({"Alive"}));
  const Call bit = Find(calls, "Bit1", "127.0.0.2");
  ASSERT_EQ(bit.args.size(), 21u);
  EXPECT_EQ(bit.args[20], "48.0");
  // Position 0 (datagram bit 2) is normal again; position 1 (bit 0) went
  // back to normal silently with the second datagram.
  const std::vector<std::string> first4(bit.args.begin() + 4, bit.args.begin() + 8);
  EXPECT_EQ(first4, Strings({"1", "ok2", "1", "ok0"}));
}

TEST_F(DatagramTest, SilentPingerBecomesWarningThenDeadAndRevives) {
  DaemonConf conf = OnePinger(daemon_e2e::WriteRecorderScript(dir()));
  conf.warning = 1;
  conf.dead = 3;
  ASSERT_TRUE(StartListening(conf));

  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36));
  std::vector<Call> calls = WaitForCalls(3);
  EXPECT_EQ(Events(calls), Strings({"Alive", "Warning", "Dead"}));

  ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.2", 0));
  calls = WaitForCalls(4);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].event(), "Alive");
}

TEST_F(DatagramTest, WrongLengthsAndRandomBytesChangeNothing) {
  e2e::Process* daemon =
      StartListening(OnePinger(daemon_e2e::WriteRecorderScript(dir())));
  ASSERT_TRUE(daemon);

  const std::string sender = e2e::ProgramPath("korvelin_sender");
  static const struct {
    const char* label;
    std::vector<std::string> args;
  } floods[] = {
      // Every wrong length up to past the receive buffer, from the pinger itself.
      {"every wrong length", {"-s", "127.0.0.2", "--sweep", "0-2100", "--seed", "1"}},
      {"the largest datagrams", {"-s", "127.0.0.2", "--sweep", "65000-65507", "--seed", "2"}},
      // Random lengths and bytes from an address no pinger has.
      {"random bytes", {"-s", "127.0.0.9", "--random", "3000", "--seed", "3"}},
      // A valid length from an address no pinger has.
      {"unknown sender", {"-s", "127.0.0.3", "-f", "1", "-c", "5", "-t", "0"}},
  };
  for (const auto& f : floods) {
    std::vector<std::string> argv = {sender, "-q"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    e2e::CommandResult r = e2e::RunCommand(argv);
    ASSERT_EQ(r.exit_code, 0) << f.label << ": " << r.Describe();
    EXPECT_TRUE(daemon->IsRunning()) << f.label << ": " << daemon->Describe();
  }

  // Still running and still listening: the next good datagram is the first
  // that the pinger ever took.
  ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 36));
  std::vector<Call> calls = WaitForCalls(1);
  EXPECT_EQ(Events(calls), Strings({"Alive"}));
  EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
}

}  // namespace
