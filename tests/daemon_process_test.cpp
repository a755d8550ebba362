// The daemon's process code: globals, signal handler, start-up file check,
// log line, receive loop, writer loop and CatchAlarm. The loops run here on
// real sockets and threads, with the pingers' clock and script runner
// replaced by the hand-driven ones.

#include <fcntl.h>
#include <linux/sockios.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "daemon_files.h"
#include "daemon_globals.h"
#include "e2e/temp_dir.h"
#include "e2e/udp.h"
#include "e2e/wait.h"
#include "mutex_lock.h"
#include "packet_parser.h"
#include "pinger_datagram.h"
#include "pinger_test_support.h"
#include "process_control.h"
#include "receiver.h"
#include "writer_thread.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;

TEST(DaemonGlobalsTest, PingersMutexIsRecursive)
{
    ASSERT_EQ(InitPingersMutex(), 0);
    ASSERT_EQ(pthread_mutex_lock(&pingersMutex), 0);
    EXPECT_EQ(pthread_mutex_trylock(&pingersMutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&pingersMutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&pingersMutex), 0);
}

// True when another thread can take the mutex now (a recursive mutex always
// lets its owner take it again).
bool FreeForOtherThreads(pthread_mutex_t* mutex)
{
    bool free = false;
    std::thread([&] {
        free = pthread_mutex_trylock(mutex) == 0;
        if (free)
            pthread_mutex_unlock(mutex);
    }).join();
    return free;
}

TEST(DaemonGlobalsTest, MutexLockReleasesOnReturnAndOnException)
{
    ASSERT_EQ(InitPingersMutex(), 0);
    {
        const MUTEX_LOCK lock(&pingersMutex);
        EXPECT_FALSE(FreeForOtherThreads(&pingersMutex));
    }
    EXPECT_TRUE(FreeForOtherThreads(&pingersMutex));
    try {
        const MUTEX_LOCK lock(&pingersMutex);
        throw std::runtime_error("out of the locked region");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOtherThreads(&pingersMutex));
    const MUTEX_LOCK nothing(nullptr);
}

TEST(ProcessControlTest, StartDetachedThreadRunsTheBodyWithItsArgument)
{
    std::atomic<int> seen{0};
    ASSERT_EQ(StartDetachedThread(
                  [](void* arg) -> void* {
                      static_cast<std::atomic<int>*>(arg)->store(7);
                      return nullptr;
                  },
                  &seen, "test pthread_create error"),
              0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return seen.load() == 7; }));
}

TEST(ProcessControlTest, CatchTermOnlyClearsTheRunFlag)
{
    for (int sig : {SIGTERM, SIGINT}) {
        nonstop.store(1);
        CatchTerm(sig);
        EXPECT_EQ(nonstop.load(), 0) << sig;
    }
    nonstop.store(1);
}

TEST(DaemonFilesTest, CheckFileWritableCreatesOrEmptiesThePage)
{
    TempDir dir;
    const std::string existing = dir.Write("old.html", "old page");
    const std::string fresh = dir.path() + "/new.html";

    static const struct {
        const char* label;
        std::string path;
        bool writable;
    } cases[] = {
        {"new file", fresh, true},
        {"existing file", existing, true},
        {"a directory", dir.path(), false},
        {"in a missing folder", dir.path() + "/missing/page.html", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFileWritable(c.path), c.writable) << c.label << ": " << c.path;
        if (c.writable) {
            struct stat st;
            ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.label;
            EXPECT_EQ(st.st_size, 0) << c.label;
        }
    }
}

// ctime's layout, "Thu Dec 10 12:34:56 2026", then " - ": 'A' an upper-case letter,
// 'a' a lower-case one, '9' a digit, '_' a blank or a digit; anything else stands for itself.
const char kCtimePrefix[] = "Aaa Aaa _9 99:99:99 9999 - ";

static bool HasCtimePrefix(const std::string& line)
{
    const size_t n = sizeof(kCtimePrefix) - 1;
    if (line.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        switch (kCtimePrefix[i]) {
        case 'A': if (!isupper(c)) return false; break;
        case 'a': if (!islower(c)) return false; break;
        case '9': if (!isdigit(c)) return false; break;
        case '_': if (c != ' ' && !isdigit(c)) return false; break;
        default: if (c != static_cast<unsigned char>(kCtimePrefix[i])) return false;
        }
    }
    return true;
}

TEST(DaemonFilesTest, LogLinesAreAppendedWithTheDateAndPlainText)
{
    TempDir dir;
    const std::string log = dir.path() + "/korvelin.log";
    EXPECT_EQ(AppendLogLine(log.c_str(), "first"), 0);
    EXPECT_EQ(AppendLogLine(log.c_str(), "100% %s %n done"), 0);

    const std::string text = ReadFile(log);
    std::istringstream lines(text);
    std::string first, second, rest;
    ASSERT_TRUE(std::getline(lines, first)) << text;
    ASSERT_TRUE(std::getline(lines, second)) << text;
    EXPECT_FALSE(std::getline(lines, rest)) << text;
    const size_t prefix = sizeof(kCtimePrefix) - 1;
    EXPECT_TRUE(HasCtimePrefix(first)) << first;
    EXPECT_EQ(first.substr(prefix), "first");
    EXPECT_TRUE(HasCtimePrefix(second)) << second;
    EXPECT_EQ(second.substr(prefix), "100% %s %n done");
    EXPECT_EQ(text.back(), '\n');

    const std::string unopenable = dir.path() + "/missing/korvelin.log";
    EXPECT_EQ(AppendLogLine(unopenable.c_str(), "lost"), 0);
    EXPECT_NE(access(unopenable.c_str(), F_OK), 0);
}

// Pingers with hand-driven time and recorded scripts; the globals are reset
// around every test.
class DaemonLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitPingersMutex(), 0);
        nonstop.store(1);
        pingers.clear();
        // The loops write the status page: keep it in the test's directory.
        dir.Write("page.tpl", "<TMPL_LOOP PING_INFO><TMPL_VAR PingerStatus> </TMPL_LOOP>|");
        htmler.SetTplFileName(dir.Path("page.tpl"));
        htmler.SetFileName(dir.Path("page.html"));
    }
    void TearDown() override
    {
        nonstop.store(1);
        pingers.clear();
        htmler.SetTplFileName("");
        htmler.SetFileName("");
    }

    // The rendered part of the page, before the footer.
    std::string Page() const
    {
        const std::string page = dir.Read("page.html");
        return page.substr(0, page.find('|'));
    }

    TempDir dir;

    // The recorded event names, read under the mutex the loops hold while
    // they run scripts.
    std::vector<std::string> Events()
    {
        const MUTEX_LOCK lock(&pingersMutex);
        std::vector<std::string> events = seams.runner.TakeEvents();
        seams.runner.commands.clear();
        return events;
    }

    // Polls until at least `count` events were recorded or the deadline passed.
    std::vector<std::string> WaitForEvents(size_t count)
    {
        std::vector<std::string> all;
        e2e::WaitUntil([&] {
            for (std::string& e : Events())
                all.push_back(e);
            return all.size() >= count;
        });
        return all;
    }

    ScopedPingerSeams seams;
};

TEST_F(DaemonLoopTest, ReceiveLoopAppliesOnlyWellFormedDatagrams)
{
    PACKET_PARSER parser(&pingers);
    pingers.push_back(PINGER(MakeParams("127.0.0.1"), 0));
    pingers.push_back(PINGER(MakeParams("127.0.0.2"), 0));

    e2e::UdpSocket daemon;
    ASSERT_TRUE(daemon.Bind("127.0.0.1", 0));
    int sock = daemon.fd();
    sockaddr_in addr{};
    std::thread loop([&] { RecvData(&sock, &addr, parser); });

    e2e::UdpSocket sender;
    auto send = [&](const std::string& data) {
        std::string error;
        EXPECT_TRUE(sender.SendTo("127.0.0.1", daemon.local_port(), data, &error))
            << data.size() << " bytes: " << error;
    };
    // Every wrong length around the two formats, and one cut to 2048 bytes.
    for (size_t length : {0, 1, 34, 36, 73, 75, 2048, 2049, 4000})
        send(std::string(length, '\x5a'));
    std::string format2(35, '\0');
    format2[0] = 0x15;
    format2[9] = 0x0A;
    format2[20] = 0x3C;
    format2[29] = 0x01;
    send(format2);

    EXPECT_EQ(WaitForEvents(1), std::vector<std::string>{"Alive"});

    nonstop.store(0);
    send(format2); // wakes the receive, after which the loop sees the flag
    loop.join();

    EXPECT_EQ(pingers[0].GetDX(), 0xB5);
    EXPECT_EQ(pingers[0].GetACP(), 0x3C);
    EXPECT_EQ(pingers[0].GetVersion(), 2);
    EXPECT_FALSE(pingers[1].IsPacketRecvd());
}

// A format-1 datagram with these inputs.
std::string Format1(unsigned char inputs)
{
    const std::vector<uint8_t> bytes = pinger_datagram::EncodeFormat1(inputs);
    return std::string(bytes.begin(), bytes.end());
}

// A script that takes a millisecond, run with pingersMutex held like every script.
class SlowRunner : public SCRIPT_RUNNER {
public:
    void Run(const std::string&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runs.fetch_add(1);
    }
    std::atomic<int> runs{0};
};

// While the receive loop works through a full queue of datagrams (each runs a
// script), another lock site that asks for the mutex (the writer's turn, an SNMP
// request) gets it between two datagrams, not after the loop's whole batch.
TEST_F(DaemonLoopTest, WaitingLockSiteGetsInBetweenTwoDatagrams)
{
    PACKET_PARSER parser(&pingers);
    PingerParams params = MakeParams("127.0.0.1");
    params.timerPeriod = 1;  // a Timer script with every datagram
    pingers.push_back(PINGER(params, 0));
    SlowRunner slow;
    PINGER::SetScriptRunner(&slow);

    e2e::UdpSocket daemon;
    ASSERT_TRUE(daemon.Bind("127.0.0.1", 0));
    int sock = daemon.fd();
    sockaddr_in addr{};
    std::thread loop([&] { RecvData(&sock, &addr, parser); });

    // Keeps the socket's queue full: far more datagrams than the loop applies.
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        e2e::UdpSocket socket;
        const std::string format2(35, '\0');
        while (sending.load()) {
            for (int i = 0; i < 20; ++i)
                socket.SendTo("127.0.0.1", daemon.local_port(), format2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(e2e::WaitUntil([&] { return slow.runs.load() >= 20; }));

    // Scripts that ran while this thread waited for the mutex.
    std::vector<int> scriptsWaited;
    for (int i = 0; i < 15; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const int before = slow.runs.load();
        {
            const MUTEX_LOCK lock(&pingersMutex);
            scriptsWaited.push_back(slow.runs.load() - before);
        }
    }
    sending.store(false);
    sender.join();
    nonstop.store(0);
    e2e::UdpSocket waker;
    waker.SendTo("127.0.0.1", daemon.local_port(), std::string(35, '\0'));
    loop.join();

    // The datagram being applied when the wait began, and one more while this
    // thread is being woken up; not the rest of a batch of up to 64.
    std::string all;
    for (int n : scriptsWaited)
        all += std::to_string(n) + " ";
    EXPECT_LE(*std::max_element(scriptsWaited.begin(), scriptsWaited.end()), 8)
        << "scripts run during each wait: " << all;
}

// True when no datagram waits in the socket's queue.
bool SocketEmpty(int sock)
{
    int next = -1;
    return ioctl(sock, SIOCINQ, &next) == 0 && next == 0;
}

// Another lock site holds the mutex far longer than the socket's buffer lasts at
// this rate (as a page write does): the loop keeps taking the datagrams and
// applies every one of them, in arrival order, once it gets the mutex. Each of
// the many senders stays within its share of the backlog; the age limit is set
// far beyond the time this takes on a slow machine. Both ways of dropping are
// tested on their own.
TEST_F(DaemonLoopTest, DatagramsArrivingWhileTheMutexIsHeldAreAllApplied)
{
    constexpr int kSenders = 100;
    constexpr int kRounds = 30;
    PACKET_PARSER parser(&pingers);
    std::vector<std::string> senderIps;
    for (int n = 0; n < kSenders; ++n) {
        senderIps.push_back("127.0.0." + std::to_string(2 + n));
        PingerParams params = MakeParams(senderIps.back().c_str());
        params.timerPeriod = 1;  // a Timer script with every datagram: they can be counted
        pingers.push_back(PINGER(params, 0));
    }

    e2e::UdpSocket daemon;
    ASSERT_TRUE(daemon.Bind("127.0.0.1", 0));
    int sock = daemon.fd();
    sockaddr_in addr{};
    std::thread loop([&] { RecvData(&sock, &addr, parser, std::chrono::minutes(1)); });

    // Far more datagrams than the socket's buffer holds, sent in bursts that it
    // does hold; after each burst the socket must run empty although the mutex is
    // held, so none is lost however slowly the loop is scheduled.
    constexpr int kDatagrams = kSenders * kRounds;
    constexpr int kBurst = 50;
    const auto socketEmpty = [sock] { return SocketEmpty(sock); };
    {
        const MUTEX_LOCK held(&pingersMutex);
        std::vector<e2e::UdpSocket> senders(kSenders);
        for (int n = 0; n < kSenders; ++n)
            ASSERT_TRUE(senders[n].Bind(senderIps[n], 0)) << senderIps[n];
        for (int i = 0; i < kDatagrams; ++i) {
            // Round and round the senders; only the last datagram changes an input.
            const std::string format1 = Format1(i == kDatagrams - 1 ? 0x80 : 0);
            ASSERT_TRUE(senders[i % kSenders].SendTo("127.0.0.1", daemon.local_port(), format1)) << i;
            if (i % kBurst == kBurst - 1) {
                ASSERT_TRUE(e2e::WaitUntil(socketEmpty)) << "socket not emptied after datagram " << i;
            }
        }
        ASSERT_EQ(pingers[0].GetStatus(), PINGER::STATUS_DEAD) << "applied without the mutex";
    }
    std::vector<std::string> events = WaitForEvents(kSenders + kDatagrams + 1);
    nonstop.store(0);
    e2e::UdpSocket waker;
    waker.SendTo("127.0.0.1", daemon.local_port(), std::string(1, 'x'));
    loop.join();

    ASSERT_EQ(events.size(), static_cast<size_t>(kSenders + kDatagrams + 1));
    EXPECT_EQ(events.front(), "Alive");
    EXPECT_EQ(std::count(events.begin(), events.end(), "Alive"), kSenders);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Timer"), kDatagrams);
    EXPECT_EQ(events.back(), "Bit7") << "the last one sent is the last applied";
    EXPECT_EQ(pingers.back().GetDX(), 0x80);
}


// CPU time the thread has used so far.
std::chrono::nanoseconds ThreadCpuTime(std::thread& thread)
{
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::chrono::nanoseconds::max();
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The most CPU a loop that sleeps while it waits may use, as a share of the
// wall-clock time: its wake-ups take well under 1 % even under a sanitizer; a
// loop that polls the mutex or the socket takes several percent to a whole core.
constexpr double kAsleep = 0.025;

// The receive loop on a thread of its own over descriptor `fd`, ended (through
// `nonstop`) by Stop or at the latest by the destructor.
class LoopThread {
public:
    LoopThread(int fd, const PACKET_PARSER& parser) : fd_(fd)
    {
        thread_ = std::thread([this, &parser] {
            RecvData(&fd_, &addr_, parser);
            ended_.store(true);
        });
    }
    ~LoopThread() { Stop(); }

    // CPU time the loop's thread used while `work` ran, as a share of the
    // wall-clock time `work` took.
    template <typename Work>
    double CpuShareDuring(Work work)
    {
        const auto cpuBefore = ThreadCpuTime(thread_);
        const auto wallBefore = std::chrono::steady_clock::now();
        work();
        const auto wall = std::chrono::steady_clock::now() - wallBefore;
        const auto cpu = ThreadCpuTime(thread_) - cpuBefore;
        return std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count();
    }

    // Clears `nonstop` and waits for the loop to end; a datagram to the socket
    // (when there is one) ends a receive that waits for the next datagram.
    // False when the loop did not end.
    bool Stop(uint16_t port = 0)
    {
        if (!thread_.joinable())
            return true;
        nonstop.store(0);
        if (port != 0)
            e2e::UdpSocket().SendTo("127.0.0.1", port, std::string(1, 'x'));
        if (!e2e::WaitUntil([this] { return ended_.load(); }))
            return false;
        thread_.join();
        return true;
    }

private:
    int fd_;
    sockaddr_in addr_{};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// One pinger at 127.0.0.1 that sends format-1 datagrams to a receive loop on a
// thread of its own.
class OnePingerLoopTest : public DaemonLoopTest {
protected:
    void SetUp() override
    {
        DaemonLoopTest::SetUp();
        pingers.push_back(PINGER(MakeParams("127.0.0.1"), 0));
        ASSERT_TRUE(daemon.Bind("127.0.0.1", 0));
    }
    void TearDown() override
    {
        if (loop) {
            EXPECT_TRUE(loop->Stop(daemon.local_port()));
        }
        DaemonLoopTest::TearDown();
    }

    // Sets the Warning timeout (the loop's age limit) and starts the loop.
    void StartLoop(long warningTimeout)
    {
        PINGER::SetTimeouts(warningTimeout, 2 * warningTimeout);
        loop.emplace(daemon.fd(), parser);
    }

    void Send(unsigned char inputs)
    {
        EXPECT_TRUE(sender.SendTo("127.0.0.1", daemon.local_port(), Format1(inputs))) << int{inputs};
    }
    bool SocketRunsEmpty() { return e2e::WaitUntil([&] { return SocketEmpty(daemon.fd()); }); }

    // Waits for `count` events, stops the loop, and gives all the events recorded.
    std::vector<std::string> EventsUntilStopped(size_t count)
    {
        std::vector<std::string> events = WaitForEvents(count);
        EXPECT_TRUE(loop->Stop(daemon.local_port()));
        for (std::string& e : Events())
            events.push_back(e);
        return events;
    }

    // Constructed after the pinger list is set up; it resets PINGER's timeouts.
    PACKET_PARSER parser{&pingers};
    e2e::UdpSocket daemon;
    e2e::UdpSocket sender;
    std::optional<LoopThread> loop;
};

// Datagrams that waited for the mutex longer than the age limit (the Warning
// timeout) are dropped when their turn comes; newer ones behind them are
// applied, in order.
TEST_F(OnePingerLoopTest, DatagramsOlderThanTheAgeLimitAreDropped)
{
    StartLoop(1);
    {
        const MUTEX_LOCK held(&pingersMutex);
        // Applied, these would run Alive, Bit1, then Bit0 and Bit1 with the next.
        Send(0x01);
        Send(0x03);
        ASSERT_TRUE(SocketRunsEmpty());
        std::this_thread::sleep_for(DatagramAgeLimit(1) + std::chrono::milliseconds(300));
        // Bit scripts run from a pinger's third datagram on.
        Send(0x00);
        Send(0x00);
        Send(0x80);
        ASSERT_TRUE(SocketRunsEmpty());
    }
    EXPECT_EQ(EventsUntilStopped(2), (std::vector<std::string>{"Alive", "Bit7"}));
    EXPECT_EQ(pingers[0].GetDX(), 0x80) << "the newest is the last applied";
}

// An input that changes and changes back while another thread holds the mutex
// for longer than a second (a slow alarm script): both changes are applied once
// the mutex comes free, in order, although newer datagrams from the same pinger
// were waiting behind them.
TEST_F(OnePingerLoopTest, InputChangesDuringALongHoldAreAppliedAfterItInOrder)
{
    StartLoop(6);
    for (int i = 0; i < 3; ++i)
        Send(0x00);
    ASSERT_EQ(WaitForEvents(1), std::vector<std::string>{"Alive"});
    {
        const MUTEX_LOCK held(&pingersMutex);
        // A pinger that sends four times a second; its input 0 is set for one datagram.
        for (unsigned char inputs : {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}) {
            Send(inputs);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        ASSERT_TRUE(SocketRunsEmpty());
    }
    EXPECT_EQ(EventsUntilStopped(2), (std::vector<std::string>{"Bit0", "Bit0"}));
    EXPECT_EQ(pingers[0].GetDX(), 0x00);
}

// While another thread holds the mutex for seconds (a slow alarm script) and
// datagrams wait for it, the loop sleeps until the mutex or a datagram comes,
// and applies what is fresh as soon as the mutex is released.
TEST_F(DaemonLoopTest, LoopSleepsWhileAnotherThreadHoldsTheMutex)
{
    static const struct {
        const char* label;
        // 0: one datagram waits, no other comes.
        std::chrono::milliseconds sendEvery;
    } cases[] = {
        {"one datagram waiting", std::chrono::milliseconds(0)},
        {"datagrams arriving", std::chrono::milliseconds(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        nonstop.store(1);
        pingers.clear();
        pingers.push_back(PINGER(MakeParams("127.0.0.1"), 0));
        PACKET_PARSER parser(&pingers);
        e2e::UdpSocket daemon;
        ASSERT_TRUE(daemon.Bind("127.0.0.1", 0));
        e2e::UdpSocket sender;
        LoopThread loop(daemon.fd(), parser);
        double share = 0;
        {
            const MUTEX_LOCK held(&pingersMutex);
            ASSERT_TRUE(sender.SendTo("127.0.0.1", daemon.local_port(), Format1(0)));
            ASSERT_TRUE(e2e::WaitUntil([&] { return SocketEmpty(daemon.fd()); }));
            share = loop.CpuShareDuring([&] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                if (c.sendEvery.count() == 0) {
                    std::this_thread::sleep_until(end);
                    return;
                }
                while (std::chrono::steady_clock::now() < end) {
                    sender.SendTo("127.0.0.1", daemon.local_port(), Format1(0));
                    std::this_thread::sleep_for(c.sendEvery);
                }
            });
            ASSERT_TRUE(sender.SendTo("127.0.0.1", daemon.local_port(), Format1(0x80)));
        }
        EXPECT_LT(share, kAsleep) << "share of a core the loop used";
        EXPECT_TRUE(e2e::WaitUntil([&] {
            const MUTEX_LOCK lock(&pingersMutex);
            return pingers[0].GetDX() == 0x80;
        })) << "the newest datagram applied once the mutex is free";
        EXPECT_TRUE(loop.Stop(daemon.local_port()));
        Events();
    }
}

// A descriptor that is no socket (a socket replaced by /dev/null, a pipe)
// fails every receive at once: the loop pauses between tries instead of
// spinning, and still ends when `nonstop` is cleared.
TEST_F(DaemonLoopTest, FailingReceivesDoNotMakeTheLoopSpin)
{
    PACKET_PARSER parser(&pingers);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    const struct {
        const char* label;
        int fd;
    } cases[] = {
        {"/dev/null", devNull},
        {"a pipe", pipeEnds[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        nonstop.store(1);
        LoopThread loop(c.fd, parser);
        const double share =
            loop.CpuShareDuring([] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
        EXPECT_LT(share, kAsleep) << "share of a core the loop used";
        EXPECT_TRUE(loop.Stop()) << "the loop did not end";
    }
    close(devNull);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(DaemonLoopTest, WriterLoopChecksTimeoutsOnEverySeventhTurn)
{
    pingers.push_back(PINGER(MakeParams("10.0.0.1"), 0));
    pingers[0].Update(0, 36, 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"Alive"});
    seams.clock.Advance(31);

    const int ticksBefore = writerTickCount;
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([] { html_writer_loop(nullptr); });
    const std::vector<std::string> events = WaitForEvents(1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    nonstop.store(0);
    writer.join();

    EXPECT_EQ(events, std::vector<std::string>{"Warning"});
    // The page was written before this turn's timeout checks.
    EXPECT_EQ(Page(), "Live ");
    // Six 100 ms sleeps come before the first check.
    EXPECT_GE(elapsed, std::chrono::milliseconds(550));
    EXPECT_GE(writerTickCount - ticksBefore, 7);
}

TEST_F(DaemonLoopTest, CatchAlarmCountsAndChecksTimeouts)
{
    pingers.push_back(PINGER(MakeParams("10.0.0.1"), 0));
    pingers.push_back(PINGER(MakeParams("10.0.0.2"), 0));
    pingers[0].Update(0, 36, 1);
    pingers[1].Update(0, 36, 1);
    Events();

    const int before = alarmCallCount;
    CatchAlarm(SIGALRM);
    EXPECT_EQ(alarmCallCount, before + 1);
    EXPECT_TRUE(Events().empty());

    seams.clock.Advance(61);
    CatchAlarm(SIGALRM);
    EXPECT_EQ(alarmCallCount, before + 2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Dead", "Dead"}));
    EXPECT_EQ(pingers[0].GetStatus(), PINGER::STATUS_DEAD);
    EXPECT_EQ(pingers[1].GetStatus(), PINGER::STATUS_DEAD);
}

TEST_F(DaemonLoopTest, CatchAlarmWritesThePageOnEveryFifthCall)
{
    pingers.push_back(PINGER(MakeParams("10.0.0.1"), 0));
    pingers[0].Update(0, 36, 1);
    Events();
    seams.clock.Advance(61);

    alarmCallCount = 0;
    for (int call = 1; call <= 4; ++call) {
        CatchAlarm(SIGALRM);
        EXPECT_FALSE(e2e::FileExists(dir.Path("page.html"))) << "call " << call;
    }
    EXPECT_EQ(Events(), std::vector<std::string>{"Dead"});
    pingers[0].Update(0, 36, 1);
    seams.clock.Advance(61);
    CatchAlarm(SIGALRM);
    // Written before this call's timeout checks.
    EXPECT_EQ(Page(), "Live ");
    EXPECT_EQ(Events(), (std::vector<std::string>{"Alive", "Dead"}));
}

TEST_F(DaemonLoopTest, TurnCountersWrapInsteadOfOverflowing)
{
    // After about 6.8 years of 100 ms turns the writer's count passes
    // INT_MAX: it wraps to INT_MIN, and the loop goes on checking timeouts
    // (INT_MIN + 2 is the first multiple of 7 after the wrap, three turns on).
    pingers.push_back(PINGER(MakeParams("10.0.0.1"), 0));
    pingers[0].Update(0, 36, 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"Alive"});
    seams.clock.Advance(31);

    writerTickCount = INT_MAX - 1;
    std::thread writer([] { html_writer_loop(nullptr); });
    const std::vector<std::string> events = WaitForEvents(1);
    nonstop.store(0);
    writer.join();
    EXPECT_EQ(events, std::vector<std::string>{"Warning"});
    EXPECT_LT(writerTickCount, 0);

    alarmCallCount = INT_MAX;
    CatchAlarm(SIGALRM);
    EXPECT_EQ(alarmCallCount, INT_MIN);
}

} // namespace
