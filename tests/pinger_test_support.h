// Seams for the monitoring-core tests: a clock advanced by hand and a script runner
// that records the commands instead of running them.
#ifndef KORVELIN_TESTS_PINGER_TEST_SUPPORT_H
#define KORVELIN_TESTS_PINGER_TEST_SUPPORT_H

#include <arpa/inet.h>

#include <cstdint>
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

class RecordingRunner : public SCRIPT_RUNNER {
public:
    void Run(const std::string& command) override { commands.push_back(command); }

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
