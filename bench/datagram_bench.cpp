// datagram_bench: how much of a datagram flood the daemon applies, against a bare
// recvfrom loop fed by the same senders in the same run. Run by hand, as root:
//
//   datagram_bench [--pingers 10,1000,10000] [--seconds 3] [--senders 4]
//                  [--rate N] [--daemon PATH]
//
// The program moves into a network namespace of its own (so port 4000 and the
// 127.0.0.0/8 source addresses are private to it) and, for each pinger count N:
//   0. measures the bare recvfrom loop on port 4000 under the same senders first;
//   1. writes a configuration of N pingers at 127.1.x.y and starts the real daemon
//      (korvelin_fg); reports the time from start to port 4000 being bound and the
//      resident memory once it is up;
//   2. sends each pinger its first datagrams (they revive it and run its Alive
//      script), so that the measured datagrams change nothing and run no script;
//   3. saturation: several sender processes flood port 4000 with format-2 datagrams
//      from the N source addresses (one IP_PKTINFO per message) for a fixed time,
//      once with a bare recvfrom loop on the port and once with the daemon;
//   4. the same at a fixed offered rate below saturation (by default half the rate
//      the bare loop read at saturation);
//   5. the latency of an SNMP GET of one table cell, idle and during the flood.
// For each receiver it reports sent, receive-buffer drops (RcvbufErrors of the
// namespace's /proc/net/snmp), datagrams read, the applied rate and the CPU time of
// the receiving process per datagram; and the ratios daemon / bare loop.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/daemon_support.h"
#include "e2e/netns.h"
#include "e2e/process.h"
#include "e2e/temp_dir.h"
#include "e2e/wait.h"
#include "pinger_datagram.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

constexpr uint16_t kPort = 4000;
constexpr int kMaxSenders = 16;
constexpr int kBatch = 64;

struct Options {
    std::vector<int> pingers = {10, 1000, 10000};
    double seconds = 3.0;
    int senders = 4;
    double rate = 0;  // fixed offered rate; 0: half what the bare loop read at saturation
    std::string daemon = KORVELIN_FG_PATH;
};

// Source address of pinger i: 127.1.x.y, y from 1 to 250.
in_addr SourceAddress(int i)
{
    in_addr a{};
    a.s_addr = htonl((127u << 24) | (1u << 16) | (static_cast<unsigned>(i / 250) << 8) |
                     static_cast<unsigned>(i % 250 + 1));
    return a;
}

std::string Dotted(in_addr a)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// ---------------------------------------------------------------------------
// Counters of the namespace and of a process.

// A counter of the "Udp:" lines of /proc/net/snmp.
uint64_t UdpCounter(const std::string& name)
{
    std::ifstream in("/proc/net/snmp");
    std::string header, values;
    while (std::getline(in, header) && std::getline(in, values)) {
        if (header.rfind("Udp:", 0) != 0)
            continue;
        std::istringstream h(header), v(values);
        std::string key, value;
        while (h >> key && v >> value)
            if (key == name)
                return std::stoull(value);
    }
    return 0;
}

struct UdpCounters {
    uint64_t read = 0;   // InDatagrams: datagrams the sockets' owners have read
    uint64_t drops = 0;  // RcvbufErrors: dropped because a receive buffer was full
    static UdpCounters Now() { return {UdpCounter("InDatagrams"), UdpCounter("RcvbufErrors")}; }
};

// CPU time of every thread of `pid`, in nanoseconds.
uint64_t ProcessCpuNanos(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    uint64_t total = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        uint64_t ns = 0;
        if (in >> ns)
            total += ns;
    }
    closedir(d);
    return total;
}

// A "Vm..." line of /proc/<pid>/status in kB.
long StatusKb(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Bytes queued on the socket bound to UDP `port` (rx_queue of /proc/net/udp), -1 when
// no socket is bound to it.
long RxQueue(uint16_t port)
{
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':');
        if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// CPU time of the main thread of `pid` (the receive loop), in nanoseconds.
uint64_t MainThreadCpuNanos(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    uint64_t ns = 0;
    in >> ns;
    return ns;
}

// Waits until the receiver `pid` has read everything queued on the port and its
// receiving thread has stopped working (it may hold datagrams of its own).
void WaitDrained(pid_t pid)
{
    int quietPolls = 0;
    uint64_t cpu = MainThreadCpuNanos(pid);
    e2e::WaitUntil([&] {
        const uint64_t now = MainThreadCpuNanos(pid);
        quietPolls = RxQueue(kPort) <= 0 && now == cpu ? quietPolls + 1 : 0;
        cpu = now;
        return quietPolls >= 3;
    }, std::chrono::seconds(600), std::chrono::milliseconds(5));
}

// ---------------------------------------------------------------------------
// Senders: child processes that send format-2 datagrams, each from its share of the
// source addresses, with one IP_PKTINFO control message per datagram.

struct SendPlan {
    int first = 0;          // pingers first .. sources-1
    int sources = 0;
    int senders = 1;
    double seconds = 0;     // send for this long ...
    double rate = 0;        // ... at this total rate (0: as fast as possible)
    int rounds = 0;         // or, when > 0: this many datagrams per source, paced by rate
};

// Counts sent, one slot per sender, in memory shared with the children.
struct SharedCounts {
    std::atomic<uint64_t> sent[kMaxSenders];
};

[[noreturn]] void RunSender(const SendPlan& plan, int index, Clock::time_point start,
                            SharedCounts* counts)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(kPort);
    dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::vector<in_addr> mine;
    for (int i = plan.first + index; i < plan.sources; i += plan.senders)
        mine.push_back(SourceAddress(i));
    if (mine.empty() || fd < 0)
        _exit(0);

    // One control message per source, prepared once.
    constexpr size_t kCmsgSpace = CMSG_SPACE(sizeof(in_pktinfo));
    std::vector<char> control(mine.size() * kCmsgSpace, 0);
    for (size_t s = 0; s < mine.size(); ++s) {
        msghdr probe{};
        probe.msg_control = &control[s * kCmsgSpace];
        probe.msg_controllen = kCmsgSpace;
        cmsghdr* c = CMSG_FIRSTHDR(&probe);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst = mine[s];
        memcpy(CMSG_DATA(c), &info, sizeof info);
    }

    // Inputs 0 and reading 36: what the warm-up sent, so nothing changes.
    const std::vector<uint8_t> payload = pinger_datagram::EncodeFormat2(0, 36);
    iovec iov{const_cast<uint8_t*>(payload.data()), payload.size()};
    mmsghdr msgs[kBatch];
    for (mmsghdr& m : msgs) {
        m = mmsghdr{};
        m.msg_hdr.msg_name = &dest;
        m.msg_hdr.msg_namelen = sizeof dest;
        m.msg_hdr.msg_iov = &iov;
        m.msg_hdr.msg_iovlen = 1;
        m.msg_hdr.msg_controllen = kCmsgSpace;
    }

    const double myRate = plan.rate / plan.senders;
    // Paced sending goes in small bursts, so that the bursts of all senders together
    // stay far below a receive buffer's worth.
    const int burst = myRate > 0 ? 4 : kBatch;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        duration<double>(myRate > 0 ? burst / myRate : 0));
    const uint64_t total = plan.rounds > 0 ? static_cast<uint64_t>(plan.rounds) * mine.size() : 0;
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                              duration<double>(plan.seconds));
    std::this_thread::sleep_until(start);

    uint64_t sent = 0;
    size_t next = 0;
    Clock::time_point slot = start;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (total > 0 ? sent >= total : now >= end)
            break;
        if (myRate > 0) {
            if (now < slot)
                std::this_thread::sleep_until(slot);
            else if (now > slot + 100 * interval)
                slot = now;  // fell far behind (descheduled): do not burst to catch up
            slot += interval;
        }
        int n = burst;
        if (total > 0)
            n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), total - sent));
        for (int j = 0; j < n; ++j) {
            msgs[j].msg_hdr.msg_control = &control[next * kCmsgSpace];
            next = next + 1 == mine.size() ? 0 : next + 1;
        }
        const int done = sendmmsg(fd, msgs, static_cast<unsigned>(n), 0);
        if (done > 0)
            sent += static_cast<uint64_t>(done);
        if (done < n)
            next = (next + mine.size() - static_cast<size_t>(n - std::max(done, 0))) % mine.size();
    }
    counts->sent[index].store(sent);
    _exit(0);
}

// Runs the plan in plan.senders child processes; returns the datagrams sent.
uint64_t Send(const SendPlan& plan)
{
    static SharedCounts* counts = static_cast<SharedCounts*>(
        mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(50);
    std::vector<pid_t> children;
    for (int s = 0; s < plan.senders; ++s) {
        counts->sent[s].store(0);
        const pid_t pid = fork();
        if (pid == 0)
            RunSender(plan, s, start, counts);
        children.push_back(pid);
    }
    uint64_t sent = 0;
    for (int s = 0; s < plan.senders; ++s) {
        waitpid(children[static_cast<size_t>(s)], nullptr, 0);
        sent += counts->sent[s].load();
    }
    return sent;
}

// ---------------------------------------------------------------------------
// The bare receive loop: a child process that reads port 4000 with recvfrom until it
// is killed, socket options left at their defaults as the daemon leaves them.

pid_t StartBareLoop()
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        _exit(1);
    char buffer[2048];
    for (;;) {
        socklen_t length = sizeof addr;
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&addr), &length);
    }
}

// ---------------------------------------------------------------------------
// One measured phase against the receiver `pid`.

struct PhaseResult {
    uint64_t sent = 0;
    uint64_t drops = 0;
    uint64_t read = 0;
    double seconds = 0;    // from the first datagram until the receiver had read the last
    uint64_t cpuNanos = 0;

    double Rate() const { return seconds > 0 ? static_cast<double>(read) / seconds : 0; }
    double CpuPerDatagram() const { return read > 0 ? static_cast<double>(cpuNanos) / read : 0; }
};

PhaseResult Measure(pid_t pid, const SendPlan& plan)
{
    WaitDrained(pid);
    const UdpCounters before = UdpCounters::Now();
    const uint64_t cpuBefore = ProcessCpuNanos(pid);
    const Clock::time_point start = Clock::now();
    PhaseResult r;
    r.sent = Send(plan);
    WaitDrained(pid);
    r.seconds = duration<double>(Clock::now() - start).count() - 0.05;  // the senders' start delay
    r.cpuNanos = ProcessCpuNanos(pid) - cpuBefore;
    const UdpCounters after = UdpCounters::Now();
    r.read = after.read - before.read;
    r.drops = after.drops - before.drops;
    return r;
}

// ---------------------------------------------------------------------------
// SNMP GET of one table cell, by hand (SNMPv2c, community "public").

std::string Tlv(unsigned char tag, const std::string& body)
{
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(body.size()) + body;
}

std::string EncodeOid(const std::vector<unsigned>& oid)
{
    std::string body(1, static_cast<char>(oid[0] * 40 + oid[1]));
    for (size_t i = 2; i < oid.size(); ++i) {
        std::string sub;
        for (unsigned v = oid[i], first = 1; first || v != 0; v >>= 7, first = 0)
            sub.insert(sub.begin(), static_cast<char>((v & 0x7F) | (first ? 0 : 0x80)));
        body += sub;
    }
    return Tlv(0x06, body);
}

// Round trip of one GET in milliseconds; -1 when no answer came within a second.
double SnmpGetMillis(int requestId)
{
    const std::string cell = EncodeOid({1, 3, 6, 1, 4, 1, 32473, 2, 1, 1, 5, 1});
    const std::string pdu = Tlv(0xA0, Tlv(0x02, std::string(1, static_cast<char>(requestId & 0x7F))) +
                                          Tlv(0x02, std::string(1, '\0')) + Tlv(0x02, std::string(1, '\0')) +
                                          Tlv(0x30, Tlv(0x30, cell + Tlv(0x05, ""))));
    const std::string message = Tlv(0x30, Tlv(0x02, std::string(1, '\1')) + Tlv(0x04, "public") + pdu);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    agent.sin_port = htons(161);
    agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    connect(fd, reinterpret_cast<sockaddr*>(&agent), sizeof agent);
    const Clock::time_point start = Clock::now();
    char reply[1500];
    double ms = -1;
    if (send(fd, message.data(), message.size(), 0) > 0 && recv(fd, reply, sizeof reply, 0) > 0)
        ms = duration<double, std::milli>(Clock::now() - start).count();
    close(fd);
    return ms;
}

struct Latency {
    double median = -1;
    double max = -1;
    int lost = 0;
    size_t count = 0;
};

Latency Summarise(std::vector<double> samples)
{
    Latency l;
    std::vector<double> ok;
    for (double s : samples)
        (s < 0 ? void(++l.lost) : ok.push_back(s));
    l.count = samples.size();
    if (!ok.empty()) {
        std::sort(ok.begin(), ok.end());
        l.median = ok[ok.size() / 2];
        l.max = ok.back();
    }
    return l;
}

// ---------------------------------------------------------------------------
// The daemon.

struct Daemon {
    e2e::Process process;
    double startMillis = -1;  // start until port 4000 bound
    long boundRssKb = -1;     // resident when port 4000 was bound (before the first page)
    long rssKb = -1;          // once it is up (SNMP port bound too, first page written)
    long peakKb = -1;
};

bool StartDaemon(const Options& options, const e2e::TempDir& dir, int count, Daemon* daemon)
{
    daemon_e2e::DaemonConf conf;
    // A shell builtin: the Alive scripts of the warm-up cost a shell start each,
    // and their lines on the daemon's standard output tell when all have run.
    conf.script = "echo";
    conf.warning = 10000;  // the largest allowed: no pinger falls silent during a run
    conf.dead = 10000;
    for (int i = 0; i < count; ++i) {
        daemon_e2e::PingerConf p;
        p.ip = Dotted(SourceAddress(i));
        p.name = "p" + std::to_string(i);
        conf.pingers.push_back(p);
    }
    dir.Write("page.tpl", "<html></html>\n");
    dir.Write("korvelin.conf", daemon_e2e::ConfigText(conf));
    mkdir(dir.Path("snmp").c_str(), 0755);
    dir.Write("snmp/korvelin.conf",
              "agentaddress udp:127.0.0.1:161\nrocommunity public 127.0.0.1\n"
              "dontLogTCPWrappersConnects yes\n[snmp] mibs :\n");

    e2e::ProcessOptions o;
    o.argv = {options.daemon, "korvelin.conf"};
    o.cwd = dir.path();
    o.env = {{"SNMPCONFPATH", dir.Path("snmp")}, {"SNMP_PERSISTENT_DIR", dir.Path("persist")}};
    o.stdout_path = dir.Path("daemon.stdout");
    o.stderr_path = dir.Path("daemon.stderr");
    std::string error;
    const Clock::time_point start = Clock::now();
    if (!daemon->process.Start(o, &error)) {
        fprintf(stderr, "cannot start %s: %s\n", options.daemon.c_str(), error.c_str());
        return false;
    }
    const bool bound = e2e::WaitUntil([&] { return RxQueue(kPort) >= 0 || !daemon->process.IsRunning(); },
                                      std::chrono::seconds(120),
                                      std::chrono::milliseconds(1));
    daemon->startMillis = duration<double, std::milli>(Clock::now() - start).count();
    daemon->boundRssKb = StatusKb(daemon->process.pid(), "VmRSS");
    if (!bound || !e2e::WaitUntil([&] { return e2e::IsUdpPortBound(161) || !daemon->process.IsRunning(); }) ||
        !daemon->process.IsRunning()) {
        fprintf(stderr, "daemon did not come up: %s\n%s%s\n", daemon->process.Describe().c_str(),
                daemon->process.Stdout().c_str(), daemon->process.Stderr().c_str());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    daemon->rssKb = StatusKb(daemon->process.pid(), "VmRSS");
    daemon->peakKb = StatusKb(daemon->process.pid(), "VmHWM");
    return true;
}

// Pingers whose Alive script has run: the script is echo, which prints a line
// "Alive <address> ..." to the daemon's standard output.
size_t AliveCount(const e2e::Process& daemon)
{
    std::istringstream out(daemon.Stdout());
    std::string line;
    size_t alive = 0;
    while (std::getline(out, line))
        alive += line.rfind("Alive ", 0) == 0 ? 1 : 0;
    return alive;
}

// Revives every pinger (its first datagram runs the Alive script) and sends it a
// second datagram, so that the measured datagrams change nothing and run nothing.
void WarmUp(int count, int senders, e2e::Process& daemon)
{
    for (int pass = 0; pass < 10 && AliveCount(daemon) < static_cast<size_t>(count); ++pass) {
        // Slices small enough for a receive buffer, each taken before the next.
        for (int first = 0; first < count; first += 50) {
            SendPlan plan;
            plan.first = first;
            plan.sources = std::min(count, first + 50);
            plan.senders = 1;
            plan.rounds = 1;
            plan.rate = 20000;
            Send(plan);
            WaitDrained(daemon.pid());
        }
    }
    if (AliveCount(daemon) < static_cast<size_t>(count))
        fprintf(stderr, "warm-up: only %zu of %d pingers revived\n", AliveCount(daemon), count);
    SendPlan again;
    again.sources = count;
    again.senders = senders;
    again.rounds = 1;
    again.rate = 20000;
    Send(again);
    WaitDrained(daemon.pid());
}

void PrintPhase(const char* name, const PhaseResult& r)
{
    printf("  %-20s %10llu %12llu %10llu %11.0f %12.0f\n", name,
           static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.drops),
           static_cast<unsigned long long>(r.read), r.Rate(), r.CpuPerDatagram());
}

void PrintHeader(const std::string& title)
{
    printf("%s\n  %-20s %10s %12s %10s %11s %12s\n", title.c_str(), "receiver", "sent",
           "rcvbuf drops", "read", "applied/s", "CPU ns/dgram");
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintLatency(const char* name, const Latency& l)
{
    printf("  %-12s median %.2f ms, max %.2f ms over %zu GETs, %d unanswered\n", name, l.median,
           l.max, l.count, l.lost);
}

int RunOne(const Options& options, int count, long baseBoundKb, long baseRssKb)
{
    printf("\n=== %d pingers\n", count);

    // The bare loop first, while the port is free.
    SendPlan flood;
    flood.sources = count;
    flood.senders = options.senders;
    flood.seconds = options.seconds;
    const pid_t bare = StartBareLoop();
    e2e::WaitUntil([] { return RxQueue(kPort) >= 0; });
    const PhaseResult bareFlood = Measure(bare, flood);
    SendPlan paced = flood;
    paced.rate = options.rate > 0 ? options.rate : 0.5 * bareFlood.Rate();
    const PhaseResult barePaced = Measure(bare, paced);
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    e2e::WaitUntil([] { return RxQueue(kPort) < 0; });

    e2e::TempDir dir;
    Daemon daemon;
    if (!StartDaemon(options, dir, count, &daemon))
        return 1;
    const auto perPinger = [count](long kb, long baseKb) {
        return baseKb > 0 && count > 0 ? static_cast<double>(kb - baseKb) / count : 0.0;
    };
    printf("start-up: port 4000 bound after %.1f ms, resident then %.1f MB (%.2f kB per pinger over "
           "none); once up %.1f MB (%.2f kB per pinger, peak %.1f MB)\n",
           daemon.startMillis, daemon.boundRssKb / 1024.0, perPinger(daemon.boundRssKb, baseBoundKb),
           daemon.rssKb / 1024.0, perPinger(daemon.rssKb, baseRssKb), daemon.peakKb / 1024.0);
    fflush(stdout);

    std::vector<double> idle;
    for (int i = 0; i < 9; ++i)
        idle.push_back(SnmpGetMillis(i));

    const Clock::time_point warmStart = Clock::now();
    WarmUp(count, options.senders, daemon.process);
    printf("warm-up (every pinger revived): %.1f s\n", duration<double>(Clock::now() - warmStart).count());

    std::vector<double> underFlood;
    std::atomic<bool> flooding{true};
    std::thread getter([&] {
        for (int i = 0; flooding.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (flooding.load())
                underFlood.push_back(SnmpGetMillis(i));
        }
    });
    const PhaseResult daemonFlood = Measure(daemon.process.pid(), flood);
    flooding.store(false);
    getter.join();
    const PhaseResult daemonPaced = Measure(daemon.process.pid(), paced);
    const long rssAfter = StatusKb(daemon.process.pid(), "VmRSS");
    if (!daemon.process.IsRunning())
        printf("!! the daemon ended during the run: %s\n", daemon.process.Describe().c_str());
    daemon.process.Kill();

    PrintHeader("saturation, " + std::to_string(options.senders) + " senders, " +
                std::to_string(options.seconds) + " s:");
    PrintPhase("bare recvfrom loop", bareFlood);
    PrintPhase("korvelin_fg", daemonFlood);
    printf("  ratio daemon/bare: applied %.2fx, CPU per datagram %.2fx\n",
           Ratio(daemonFlood.Rate(), bareFlood.Rate()),
           Ratio(daemonFlood.CpuPerDatagram(), bareFlood.CpuPerDatagram()));
    char title[100];
    snprintf(title, sizeof title, "fixed offered rate %.0f/s:", paced.rate);
    PrintHeader(title);
    PrintPhase("bare recvfrom loop", barePaced);
    PrintPhase("korvelin_fg", daemonPaced);
    printf("  drops: bare %.3f %%, daemon %.3f %%\n", 100.0 * Ratio(barePaced.drops, barePaced.sent),
           100.0 * Ratio(daemonPaced.drops, daemonPaced.sent));
    printf("SNMP GET of one cell:\n");
    PrintLatency("idle", Summarise(idle));
    PrintLatency("under flood", Summarise(underFlood));
    printf("resident after the run: %.1f MB, %.2f kB per pinger over none\n", rssAfter / 1024.0,
           perPinger(rssAfter, baseRssKb));
    fflush(stdout);
    return 0;
}

std::vector<int> ParseList(const char* text)
{
    std::vector<int> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::atoi(item.c_str()));
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--pingers")
            options.pingers = ParseList(argv[i + 1]);
        else if (key == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (key == "--senders")
            options.senders = std::max(1, std::min(kMaxSenders, std::atoi(argv[i + 1])));
        else if (key == "--rate")
            options.rate = std::atof(argv[i + 1]);
        else if (key == "--daemon")
            options.daemon = argv[i + 1];
        else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::string error;
    if (!e2e::EnterPrivateNetworkNamespace(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);

    // Resident memory of the daemon with no pinger, for the per-pinger figure.
    long baseBoundKb = -1;
    long baseRssKb = -1;
    {
        e2e::TempDir dir;
        Daemon none;
        if (StartDaemon(options, dir, 0, &none)) {
            baseBoundKb = none.boundRssKb;
            baseRssKb = none.rssKb;
        }
        printf("no pinger: port 4000 bound after %.1f ms, resident then %.1f MB; once up %.1f MB\n",
               none.startMillis, baseBoundKb / 1024.0, baseRssKb / 1024.0);
    }
    int status = 0;
    for (int count : options.pingers)
        status |= RunOne(options, count, baseBoundKb, baseRssKb);
    return status;
}
