// The SNMP agent of a running korvelin_fg, read with the real Net-SNMP command-line tools
// (snmpget, snmpgetnext, snmpwalk, snmpbulkwalk, snmpset) inside the test's own network
// namespace. The agent library reads only the test's configuration (SNMPCONFPATH) and
// persistent directory (SNMP_PERSISTENT_DIR); so do the tools.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/daemon_support.h"
#include "pinger_datagram.h"

#ifndef KORVELIN_SOURCE_DIR
#error "KORVELIN_SOURCE_DIR must name the source tree"
#endif

namespace {

const std::string kBase = "1.3.6.1.4.1.32473.2";
const std::string kEntry = kBase + ".1.1";

std::string Cell(int column, int row) {
    return kEntry + "." + std::to_string(column) + "." + std::to_string(row);
}

// One variable binding as the tools print it with -On -Ox: ".OID = TYPE: value". `type` is
// empty for the exception values ("No Such Instance ...") and the empty string (""), whose
// text is then in `value`. Hex-STRING values are decoded into `bytes`.
struct Binding {
    std::string oid;  // without the leading dot
    std::string type;
    std::string value;
    std::string bytes;
};

// Parses the tools' output; a long Hex-STRING continues on lines that do not start with '.'.
std::vector<Binding> ParseBindings(const std::string& out) {
    std::vector<std::string> records;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '.')
            records.push_back(line);
        else if (!records.empty())
            records.back() += " " + line;
    }
    std::vector<Binding> bindings;
    for (const std::string& record : records) {
        Binding b;
        const size_t eq = record.find(" = ");
        if (eq == std::string::npos) continue;
        b.oid = record.substr(1, eq - 1);
        std::string rest = record.substr(eq + 3);
        const size_t colon = rest.find(": ");
        const size_t blank = rest.find(' ');
        if (colon != std::string::npos && colon < blank) {
            b.type = rest.substr(0, colon);
            b.value = rest.substr(colon + 2);
            while (!b.value.empty() && b.value.back() == ' ') b.value.pop_back();
        } else {
            b.value = rest;
        }
        if (b.type == "Hex-STRING") {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(pinger_datagram::ParseHex(b.value, &bytes)) << b.value;
            b.bytes.assign(bytes.begin(), bytes.end());
        }
        bindings.push_back(b);
    }
    return bindings;
}

const char kNoSuchInstance[] = "No Such Instance currently exists at this OID";
const char kNoSuchObject[] = "No Such Object available on this agent at this OID";

using daemon_e2e::PingerConf;

// Pingers at these addresses, otherwise as PingerConf has them.
std::vector<PingerConf> Pingers(std::initializer_list<const char*> ips) {
    std::vector<PingerConf> pingers;
    for (const char* ip : ips) {
        pingers.emplace_back();
        pingers.back().ip = ip;
    }
    return pingers;
}

// A TCP socket listening on every address at `port`, as a system agent opens one; -1 after
// a failure, with the reason in *error.
int ListenTcp(uint16_t port, std::string* error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 5) != 0) {
        *error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

class SnmpAgentTest : public e2e::Test {
protected:
    // Every daemon is still running at the end (e2e::Test::TearDown then checks its
    // standard error for sanitizer reports).
    void TearDown() override {
        for (e2e::Process* daemon : daemons_)
            EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe() << "\n" << daemon->Stderr();
        e2e::Test::TearDown();
    }

    // Writes the daemon's configuration, the agent's configuration and the alarm script.
    void WriteFiles(const std::vector<PingerConf>& pingers_conf,
                    const std::string& script_body = "", const std::string& agent_extra = "") {
        daemon_e2e::DaemonConf conf;
        conf.script = dir().Path("alarm.sh");
        conf.warning = 1000;
        conf.dead = 2000;
        conf.pingers = pingers_conf;
        dir().Write("page.tpl", "<html></html>\n");
        dir().Write("daemon.conf", daemon_e2e::ConfigText(conf));
        dir().Write("alarm.sh",
                    "#!/bin/sh\necho \"$@\" >> " + dir().Path("events") + "\n" + script_body,
                    0755);
        mkdir(dir().Path("snmp").c_str(), 0755);
        mkdir(dir().Path("client").c_str(), 0755);
        dir().Write("snmp/korvelin.conf",
                    "agentaddress udp:127.0.0.1:161\n"
                    "rocommunity public 127.0.0.1\n"
                    "rwcommunity private 127.0.0.1\n"
                    "dontLogTCPWrappersConnects yes\n"
                    "[snmp] mibs :\n" + agent_extra);
    }

    // Starts korvelin_fg on daemon.conf in dir(), its agent configured from snmp_conf_dir
    // (default dir()/snmp); the fixture checks at the end that it still runs.
    e2e::Process* StartKorvelin(const std::string& snmp_conf_dir = "") {
        e2e::ProcessOptions o;
        o.argv = {e2e::ProgramPath("korvelin_fg"), "daemon.conf"};
        o.cwd = dir().path();
        o.env = {{"SNMPCONFPATH", snmp_conf_dir.empty() ? dir().Path("snmp") : snmp_conf_dir},
                 {"SNMP_PERSISTENT_DIR", dir().Path("persist")}};
        o.stdout_path = dir().Path("daemon.stdout");
        o.stderr_path = dir().Path("daemon.stderr");
        e2e::Process* daemon = Start(o);
        if (daemon != nullptr) daemons_.push_back(daemon);
        return daemon;
    }

    // StartKorvelin, then waits until the daemon's and the agent's ports are bound.
    e2e::Process* StartDaemon(const std::string& snmp_conf_dir = "", uint16_t snmp_port = 161) {
        started_ = std::chrono::system_clock::now();
        e2e::Process* daemon = StartKorvelin(snmp_conf_dir);
        if (daemon == nullptr) return nullptr;
        const bool ready = e2e::WaitUntil([&] {
            return e2e::IsUdpPortBound(4000) && e2e::IsUdpPortBound(snmp_port);
        });
        EXPECT_TRUE(ready) << daemon->Describe() << "\n" << daemon->Stderr();
        return ready ? daemon : nullptr;
    }

    // Runs one of the tools against the agent; the arguments follow the common options.
    e2e::CommandResult Tool(const std::string& tool, std::vector<std::string> args,
                            const std::string& community = "public") {
        e2e::ProcessOptions o;
        o.argv = {tool, "-v2c", "-c", community, "-On", "-Ox", "-m", "", "-t", "15", "-r", "0",
                  "127.0.0.1"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.env = {{"SNMPCONFPATH", dir().Path("client")},
                 {"SNMP_PERSISTENT_DIR", dir().Path("client")}};
        return e2e::RunCommand(o, std::chrono::seconds(60));
    }

    std::vector<Binding> Get(const std::string& tool, const std::vector<std::string>& oids) {
        const e2e::CommandResult r = Tool(tool, oids);
        EXPECT_EQ(0, r.exit_code) << r.Describe();
        return ParseBindings(r.out);
    }

    // The OIDs a walk visits, without the end-of-view marker the tools print after the last.
    std::vector<std::string> Walk(const std::string& tool) {
        std::vector<std::string> oids;
        for (const Binding& b : Get(tool, {kBase}))
            if (!(b.type.empty() && b.value.rfind("No more variables", 0) == 0))
                oids.push_back(b.oid);
        return oids;
    }

    // GET of one cell or scalar.
    Binding GetOne(const std::string& oid) {
        std::vector<Binding> b = Get("snmpget", {oid});
        EXPECT_EQ(1u, b.size()) << oid;
        return b.empty() ? Binding{} : b[0];
    }

    // The Gauge32/INTEGER value of a cell, -1 on any other answer.
    long long Number(const std::string& oid) {
        const Binding b = GetOne(oid);
        if (b.type != "Gauge32" && b.type != "INTEGER") return -1;
        return std::stoll(b.value);
    }

    std::chrono::system_clock::time_point started_;
    std::vector<e2e::Process*> daemons_;  // owned by the fixture
};

TEST_F(SnmpAgentTest, ScalarsAnswerCountUptimeAndVersion) {
    WriteFiles(Pingers({"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    ASSERT_TRUE(StartDaemon());

    const std::vector<Binding> b =
        Get("snmpget", {kBase + ".2.0", kBase + ".3.0", kBase + ".4.0"});
    ASSERT_EQ(3u, b.size());
    EXPECT_EQ(kBase + ".2.0", b[0].oid);
    EXPECT_EQ("INTEGER", b[0].type);
    EXPECT_EQ("3", b[0].value);
    EXPECT_EQ("INTEGER", b[1].type);
    const long long uptime = std::stoll(b[1].value);
    const long long running = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now() - started_).count();
    EXPECT_GE(uptime, 0);
    EXPECT_LE(uptime, running + 1);
    EXPECT_EQ("Hex-STRING", b[2].type);
    EXPECT_EQ("Korvelin v.2.03 /Linux x32", b[2].bytes);

    // GETNEXT of the object gives its instance; other instances do not exist.
    const std::vector<Binding> next = Get("snmpgetnext", {kBase + ".2", kBase + ".3"});
    ASSERT_EQ(2u, next.size());
    EXPECT_EQ(kBase + ".2.0", next[0].oid);
    EXPECT_EQ("3", next[0].value);
    EXPECT_EQ(kBase + ".3.0", next[1].oid);
    EXPECT_EQ(kNoSuchInstance, GetOne(kBase + ".2.1").value);
    EXPECT_EQ(kNoSuchInstance, GetOne(kBase + ".4.0.0").value);
}

TEST_F(SnmpAgentTest, EveryColumnOfTwoRowsBeforeAndAfterDatagrams) {
    const std::string long_address = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "Street" + std::to_string(1000 + i);  // 300 bytes
        return s;
    }();
    ASSERT_EQ(300u, long_address.size());
    std::vector<PingerConf> pingers = Pingers({"127.0.0.2", "127.0.0.3"});
    PingerConf& first = pingers[0];
    first.address = "\"Boiler room\"";
    first.description = "\"North wall\"";
    first.extra = "  <Temperature>\n    k 0.25\n    b -20.53\n    MinTemp -5\n    MaxTemp 30\n"
                  "  </Temperature>\n";
    // Display position 0 shows input 2, position 1 input 0, position 2 input 1.
    first.bits = daemon_e2e::Bits("20134567");
    pingers[1].address = long_address;
    pingers[1].description = "";
    WriteFiles(pingers);
    ASSERT_TRUE(StartDaemon());

    struct Expect {
        int column;
        std::string type;
        std::string value;  // number, or the bytes of a string
    };
    auto check_row = [&](int row, const std::vector<Expect>& expected, const char* when) {
        std::vector<std::string> oids;
        for (const Expect& e : expected) oids.push_back(Cell(e.column, row));
        const std::vector<Binding> b = Get("snmpget", oids);  // one PDU: the whole row
        ASSERT_EQ(expected.size(), b.size()) << when;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(std::string(when) + " row " + std::to_string(row) + " column " +
                         std::to_string(expected[i].column));
            EXPECT_EQ(oids[i], b[i].oid);
            if (expected[i].type == "Hex-STRING" && expected[i].value.empty()) {
                EXPECT_EQ("\"\"", b[i].value);  // the tools print an empty string this way
                continue;
            }
            EXPECT_EQ(expected[i].type, b[i].type);
            EXPECT_EQ(expected[i].value, b[i].type == "Hex-STRING" ? b[i].bytes : b[i].value);
        }
    };
    const std::string g = "Gauge32", i = "INTEGER", s = "Hex-STRING";

    // Before any datagram: Dead, no times, reading 170, inputs 0, not yet evaluated.
    check_row(1, {{2, s, std::string("\x7f\x00\x00\x02", 4)}, {3, s, "Boiler room"},
                  {4, s, "North wall"}, {5, g, "2"}, {6, g, "0"}, {7, g, "0"}, {8, g, "170"},
                  {9, g, "0"}, {10, g, "0"}, {11, g, "0"}, {12, g, "0"}, {13, g, "0"},
                  {14, g, "0"}, {15, g, "0"}, {16, g, "0"}, {17, g, "0"},
                  {18, i, "219"},  // 170 * 0.25 - 20.53 = 21.97 degrees
                  {19, i, "1"}},
              "before");
    check_row(2, {{2, s, std::string("\x7f\x00\x00\x03", 4)}, {3, s, long_address.substr(0, 255)},
                  {4, s, ""}, {5, g, "2"}, {6, g, "0"}, {7, g, "0"}, {8, g, "170"},
                  {9, g, "0"}, {18, i, "1700"}, {19, i, "1"}},
              "before");

    // Row 1: reading 50 gives -8.03 degrees (below the minimum); inputs 1 and 7 set.
    const auto first_sent = std::chrono::system_clock::now();
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x82, 50));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Number(Cell(8, 1)) == 50; }));
    const auto first_seen = std::chrono::system_clock::now();
    check_row(1, {{5, g, "0"}, {6, g, "0"}, {7, g, "0"}, {9, g, "130"}, {10, g, "0"},
                  {11, g, "0"}, {12, g, "1"}, {13, g, "0"}, {14, g, "0"}, {15, g, "0"},
                  {16, g, "0"}, {17, g, "1"}, {18, i, "-80"}, {19, i, "0"}},
              "after one datagram");

    // A second datagram at least 300 ms later: reading 250 gives 41.97 degrees (above).
    ASSERT_TRUE(e2e::WaitUntil([&] {
        return std::chrono::system_clock::now() - first_seen >= std::chrono::milliseconds(300);
    }));
    const auto second_sent = std::chrono::system_clock::now();
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0x05, 250));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Number(Cell(8, 1)) == 250; }));
    const auto second_seen = std::chrono::system_clock::now();
    check_row(1, {{5, g, "0"}, {9, g, "5"}, {10, g, "1"}, {11, g, "1"}, {12, g, "0"},
                  {17, g, "0"}, {18, i, "419"}, {19, i, "2"}},
              "after two datagrams");

    // lastTime is the second arrival in seconds; averageTime the interval in milliseconds.
    auto ms = [](std::chrono::system_clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    auto secs = [](std::chrono::system_clock::time_point t) {
        return static_cast<long long>(std::chrono::system_clock::to_time_t(t));
    };
    const long long last = Number(Cell(6, 1));
    EXPECT_GE(last, secs(second_sent));
    EXPECT_LE(last, secs(second_seen) + 1);
    const long long average = Number(Cell(7, 1));
    EXPECT_GE(average, ms(second_sent - first_seen) - 1);
    EXPECT_LE(average, ms(second_seen - first_sent) + 1);

    // Row 2: a format-1 datagram carries reading 36; within the default limits 0 to 255.
    ASSERT_TRUE(daemon_e2e::SendFormat1("127.0.0.3", 0xff));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Number(Cell(8, 2)) == 36; }));
    check_row(2, {{3, s, long_address.substr(0, 255)}, {5, g, "0"}, {9, g, "255"},
                  {10, g, "1"}, {17, g, "1"}, {18, i, "360"}, {19, i, "1"}},
              "after a format-1 datagram");
    // The first row is unchanged by the second pinger's datagram.
    EXPECT_EQ(250, Number(Cell(8, 1)));
}

TEST_F(SnmpAgentTest, WalksVisitColumnByColumnThenTheScalars) {
    WriteFiles(Pingers({"127.0.0.2", "127.0.0.3"}));
    ASSERT_TRUE(StartDaemon());

    std::vector<std::string> expected;
    for (int column = 2; column <= 19; ++column)
        for (int row = 1; row <= 2; ++row) expected.push_back(Cell(column, row));
    expected.push_back(kBase + ".2.0");
    expected.push_back(kBase + ".3.0");
    expected.push_back(kBase + ".4.0");

    for (const char* tool : {"snmpwalk", "snmpbulkwalk"}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(expected, Walk(tool));
    }
    const std::vector<Binding> next = Get("snmpgetnext", {kBase + ".1", Cell(2, 2), Cell(19, 2)});
    ASSERT_EQ(3u, next.size());
    EXPECT_EQ(Cell(2, 1), next[0].oid);
    EXPECT_EQ(Cell(3, 1), next[1].oid);
    EXPECT_EQ(kBase + ".2.0", next[2].oid);
}

TEST_F(SnmpAgentTest, EmptyPingerListHasScalarsAndNoRows) {
    WriteFiles({});
    ASSERT_TRUE(StartDaemon());
    EXPECT_EQ((std::vector<std::string>{kBase + ".2.0", kBase + ".3.0", kBase + ".4.0"}),
              Walk("snmpwalk"));
    EXPECT_EQ(0, Number(kBase + ".2.0"));
}

TEST_F(SnmpAgentTest, CellsOutsideTheTableDoNotExist) {
    WriteFiles(Pingers({"127.0.0.2", "127.0.0.3"}));
    ASSERT_TRUE(StartDaemon());
    const std::vector<Binding> b = Get(
        "snmpget", {Cell(5, 3), Cell(5, 99), Cell(5, 0), Cell(1, 1), Cell(20, 1), Cell(5, 2)});
    ASSERT_EQ(6u, b.size());
    EXPECT_EQ(kNoSuchInstance, b[0].value);
    EXPECT_EQ(kNoSuchInstance, b[1].value);
    EXPECT_EQ(kNoSuchInstance, b[2].value);
    EXPECT_EQ(kNoSuchObject, b[3].value);  // the index column is not served
    EXPECT_EQ(kNoSuchObject, b[4].value);
    EXPECT_EQ("Gauge32", b[5].type);  // the rest of the PDU is still answered
    EXPECT_EQ("2", b[5].value);
}

TEST_F(SnmpAgentTest, SetIsRefused) {
    WriteFiles(Pingers({"127.0.0.2"}));
    ASSERT_TRUE(StartDaemon());
    static const struct {
        std::string oid;
        const char* type;
        const char* value;
    } cases[] = {
        {kBase + ".2.0", "i", "5"},
        {kBase + ".3.0", "i", "5"},
        {kBase + ".4.0", "s", "x"},
        {Cell(5, 1), "u", "0"},
        {Cell(3, 1), "s", "x"},
        {Cell(18, 1), "i", "5"},
        {Cell(5, 2), "u", "0"},  // no such row: not created
    };
    for (const auto& c : cases) {
        // Even a community with write access is refused: the objects are read-only.
        const e2e::CommandResult r = Tool("snmpset", {c.oid, c.type, c.value}, "private");
        EXPECT_NE(0, r.exit_code) << c.oid << ": " << r.Describe();
        EXPECT_NE(std::string::npos, r.err.find("notWritable")) << c.oid << ": " << r.Describe();
        const e2e::CommandResult ro = Tool("snmpset", {c.oid, c.type, c.value});
        EXPECT_NE(0, ro.exit_code) << c.oid << ": " << ro.Describe();
    }
    EXPECT_EQ(1, Number(kBase + ".2.0"));
    EXPECT_EQ(2, Number(Cell(5, 1)));
}

TEST_F(SnmpAgentTest, TakenPortIsLoggedAndTheDaemonRunsOn) {
    WriteFiles(Pingers({"127.0.0.2"}));
    e2e::UdpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", 161));

    e2e::Process* daemon = StartKorvelin();
    ASSERT_TRUE(daemon);
    ASSERT_TRUE(e2e::WaitUntil([&] {
        return daemon->Stderr().find("Error opening specified endpoint \"udp:127.0.0.1:161\"") !=
               std::string::npos;
    })) << daemon->Describe() << "\n" << daemon->Stderr();
    ASSERT_TRUE(e2e::WaitUntil([] { return e2e::IsUdpPortBound(4000); }));

    // Datagrams are still applied and the alarm script runs.
    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 10));
    EXPECT_TRUE(e2e::WaitUntil([&] {
        return dir().Read("events").find("Alive 127.0.0.2") != std::string::npos;
    })) << daemon->Stderr();
    EXPECT_TRUE(daemon->IsRunning()) << daemon->Describe();
}

TEST_F(SnmpAgentTest, OpensOnlyTheConfiguredTransports) {
    // The agent listens where its configuration says (by default UDP 161 on every address)
    // and nowhere else, so a system agent on the same host can still take its TCP port 199.
    WriteFiles(Pingers({"127.0.0.2"}));
    mkdir(dir().Path("snmp-default").c_str(), 0755);
    dir().Write("snmp-default/korvelin.conf", "rocommunity public 127.0.0.1\n[snmp] mibs :\n");
    const struct {
        const char* conf_dir;
        std::vector<std::string> sockets;  // sorted
    } cases[] = {
        {"snmp", {"udp 0.0.0.0:4000", "udp 127.0.0.1:161"}},
        {"snmp-default", {"udp 0.0.0.0:161", "udp 0.0.0.0:4000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf_dir);
        e2e::Process* daemon = StartDaemon(dir().Path(c.conf_dir));
        ASSERT_TRUE(daemon);
        // An answer means that the agent's start-up is over.
        ASSERT_EQ(1, Number(kBase + ".2.0")) << daemon->Stderr();
        EXPECT_EQ(c.sockets, e2e::InetSockets());

        std::string error;
        const int system_agent = ListenTcp(199, &error);
        EXPECT_LE(0, system_agent) << "TCP port 199: " << error;
        if (system_agent >= 0) close(system_agent);
        EXPECT_EQ(1, Number(kBase + ".2.0"));

        ASSERT_TRUE(daemon->Signal(SIGTERM));
        ASSERT_TRUE(daemon->WaitExit(e2e::kDefaultTimeout)) << daemon->Describe();
        EXPECT_EQ(0, daemon->exit_code()) << daemon->Describe();
        daemons_.pop_back();
    }
}

TEST_F(SnmpAgentTest, GetWaitsForTheReceiveLoopAndReadsTheNewState) {
    // The Alive script runs inside the receive loop's locked region, before the state
    // changes to Live; it sleeps while a GET of the state arrives.
    WriteFiles(Pingers({"127.0.0.2"}),
               "touch " + dir().Path("started") + "\nsleep 3\ntouch " + dir().Path("done") + "\n");
    ASSERT_TRUE(StartDaemon());
    ASSERT_EQ(2, Number(Cell(5, 1)));  // Dead

    ASSERT_TRUE(daemon_e2e::SendFormat2("127.0.0.2", 0, 10));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(dir().Path("started")); }));
    ASSERT_FALSE(e2e::FileExists(dir().Path("done")));
    const Binding state = GetOne(Cell(5, 1));
    EXPECT_TRUE(e2e::FileExists(dir().Path("done"))) << "the GET did not wait for the script";
    EXPECT_EQ("Gauge32", state.type);
    EXPECT_EQ("0", state.value);  // Live: the state after the datagram
}

TEST_F(SnmpAgentTest, ReadmeWalkWorksWithTheExampleAgentConfiguration) {
    WriteFiles(Pingers({"127.0.0.2"}));
    ASSERT_TRUE(StartDaemon(KORVELIN_SOURCE_DIR "/examples/snmp", 1161));

    std::istringstream readme(e2e::ReadFile(KORVELIN_SOURCE_DIR "/README.md"));
    std::string line, command;
    while (std::getline(readme, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 9, "snmpwalk ") == 0) {
            EXPECT_TRUE(command.empty()) << "more than one snmpwalk command in README.md";
            command = line.substr(start);
        }
    }
    ASSERT_FALSE(command.empty()) << "no snmpwalk command in README.md";

    e2e::ProcessOptions o;
    o.argv = {"/bin/sh", "-c", command};
    o.env = {{"SNMPCONFPATH", dir().Path("client")},
             {"SNMP_PERSISTENT_DIR", dir().Path("client")}};
    const e2e::CommandResult r = e2e::RunCommand(o, std::chrono::seconds(60));
    ASSERT_EQ(0, r.exit_code) << r.Describe();
    EXPECT_NE(std::string::npos,
              r.out.find("32473.2.1.1.2.1 = Hex-STRING: 7F 00 00 02")) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("32473.2.4.0 = STRING: \"Korvelin v.2.03 /Linux x32\"")) << r.out;
}

TEST_F(SnmpAgentTest, DebugTokensShowOneGetStepPerRow) {
    WriteFiles(Pingers({"127.0.0.2", "127.0.0.3", "127.0.0.4"}), "",
               "[snmp] doDebugging 1\n"
               "[snmp] debugTokens numberOfPingers,uptimeSeconds,programVersion,pingersTable,"
               "verbose:pingersTable,internal:pingersTable\n");
    e2e::Process* daemon = StartDaemon();
    ASSERT_TRUE(daemon);
    const std::string start = daemon->Stderr();
    for (const char* line : {"numberOfPingers: Initializing", "uptimeSeconds: Initializing",
                             "programVersion: Initializing",
                             "verbose:pingersTable:init_pingersTable: called",
                             "pingersTable:init_pingersTable: Registering pingersTable as a "
                             "mibs-for-dummies table.",
                             "verbose:pingersTable:pingersTable_container_load: inserted 3 records"})
        EXPECT_NE(std::string::npos, start.find(line)) << line << "\n" << start;

    // The GET step (and with it the lock) runs once per row of a request.
    auto get_steps = [&](const std::vector<std::string>& oids) {
        const size_t before = daemon->Stderr().size();
        Get("snmpget", oids);
        const std::string text = daemon->Stderr().substr(before);
        size_t count = 0;
        for (size_t p = text.find("_mfd_pingersTable_get_values: called"); p != std::string::npos;
             p = text.find("_mfd_pingersTable_get_values: called", p + 1))
            ++count;
        return std::make_pair(count, text);
    };
    const auto one_row = get_steps({Cell(5, 2), Cell(8, 2), Cell(18, 2), Cell(3, 2)});
    EXPECT_EQ(1u, one_row.first) << one_row.second;
    EXPECT_NE(std::string::npos,
              one_row.second.find("internal:pingersTable:_mfd_pingersTable_get_column: called for 18"))
        << one_row.second;
    EXPECT_NE(std::string::npos, one_row.second.find("verbose:pingersTable:temperature_get: called"))
        << one_row.second;
    const auto three_rows = get_steps({Cell(5, 1), Cell(5, 2), Cell(5, 3)});
    EXPECT_EQ(3u, three_rows.first) << three_rows.second;
}

}  // namespace
