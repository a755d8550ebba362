// Seams for the monitoring-core tests: a clock advanced by hand and a script runner
// that records the commands instead of running them.
#ifndef KORVELIN_TESTS_PINGER_TEST_SUPPORT_H
#define KORVELIN_TESTS_PINGER_TEST_SUPPORT_H

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "alarm_script.h"
#include "pinger.h"
#include "pinger_clock.h"
#include "pinger_params.h"

// Two clocks driven by hand: the wall clock, which tests may step like NTP or `date`
// would, and the monotonic clock, which only real time moves.
class FakeClock : public PINGER_CLOCK {
public:
    timeval GetTimeOfDay() const override { return ToTimeval(wallMicros); }
    timeval GetMonotonic() const override { return ToTimeval(monotonicMicros); }
    // The wall-clock time in whole seconds.
    time_t GetTime() const { return static_cast<time_t>(wallMicros / 1000000); }

    // Real time passes: both clocks move.
    void AdvanceMicros(int64_t us)
    {
        wallMicros += us;
        monotonicMicros += us;
    }
    void Advance(double seconds) { AdvanceMicros(static_cast<int64_t>(seconds * 1e6)); }
    // Real time passes until the wall clock reads `us` (not before its current time).
    void SetMicros(int64_t us) { AdvanceMicros(us - wallMicros); }
    // The wall clock is set forward (or back, for negative `seconds`); no time passes.
    void StepWall(double seconds) { wallMicros += static_cast<int64_t>(seconds * 1e6); }

private:
    static timeval ToTimeval(int64_t us)
    {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(us / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
        return tv;
    }

    int64_t wallMicros = int64_t{1700000000} * 1000000;
    int64_t monotonicMicros = int64_t{86400} * 1000000;
};

// The argument text a script run must show for `pinger` as the accessors show it at
// that moment: address, the two texts, the eight display positions, the temperature.
// Built here independently of PINGER, quoting included.
inline std::string ArgumentsAsSeen(const PINGER& pinger)
{
    const auto quote = [](const std::string& text) {
        std::string q = "\"";
        for (const char c : text)
            q += std::string(c == '"' || c == '\\' || c == '$' || c == '`' ? "\\" : "") + c;
        return q + "\"";
    };
    in_addr addr{};
    addr.s_addr = pinger.GetIP();
    std::string args = std::string(" ") + inet_ntoa(addr) + " " + quote(pinger.GetAddress()) + " " +
                       quote(pinger.GetDescr()) + " ";
    for (int p = 0; p < 8; ++p)
        args += std::string(pinger.GetBit(p).GetState() ? "1" : "0") + " " +
                quote(pinger.GetBit(p).GetStateName()) + " ";
    std::vector<char> temp(400);
    snprintf(temp.data(), temp.size(), "%.1f", pinger.GetTemp());
    return args + quote(temp.data());
}

class RecordingRunner : public SCRIPT_RUNNER {
public:
    void Run(const std::string& command) override
    {
        commands.push_back(command);
        if (watched != nullptr) {
            // What the command must be: script "S", the event, the pinger as it is now.
            const std::string event = command.substr(2, command.find(' ', 2) - 2);
            expected.push_back("S " + event + ArgumentsAsSeen(*watched) +
                               (watchedQuiet ? " > /dev/null" : ""));
        }
    }

    // The event names of the recorded commands (the word after the script name "S"),
    // and forget them.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        for (const std::string& c : commands) {
            const size_t start = c.find(' ') + 1;
            events.push_back(c.substr(start, c.find(' ', start) - start));
        }
        commands.clear();
        return events;
    }

    std::vector<std::string> commands;
    // When set, every command also records in `expected` what it must be for this
    // pinger at the moment the script runs (ArgumentsAsSeen).
    const PINGER* watched = nullptr;
    bool watchedQuiet = false;
    std::vector<std::string> expected;
};

// Installs the fake seams for the lifetime of the object and restores the real ones.
class ScopedPingerSeams {
public:
    ScopedPingerSeams()
    {
        PINGER::SetClock(&clock);
        PINGER::SetScriptRunner(&runner);
        PINGER::SetScriptName("S");
    }
    ~ScopedPingerSeams()
    {
        PINGER::SetClock(nullptr);
        PINGER::SetScriptRunner(nullptr);
        PINGER::SetScriptName("");
        PINGER::SetTimeouts(30, 60);
    }
    ScopedPingerSeams(const ScopedPingerSeams&) = delete;
    ScopedPingerSeams& operator=(const ScopedPingerSeams&) = delete;

    FakeClock clock;
    RecordingRunner runner;
};

inline uint32_t Ip(const char* dotted) { return inet_addr(dotted); }

inline PingerParams MakeParams(const char* dotted)
{
    PingerParams params;
    params.ip = Ip(dotted);
    params.name = "pinger";
    for (size_t n = 0; n < params.bits.size(); ++n)
        params.bits[n].order = static_cast<int>(n);
    return params;
}

#endif  // KORVELIN_TESTS_PINGER_TEST_SUPPORT_H
