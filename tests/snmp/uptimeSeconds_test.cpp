// uptimeSeconds on a hand-driven clock: only elapsed time moves it, whatever is done to the
// wall clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "pinger_test_support.h"
#include "uptimeSeconds.h"

namespace {

// Microseconds in one second. AdvanceMicros takes microseconds, while StepWall takes seconds as a
// double, so the loop divides by this constant.
constexpr int64_t kSecond = 1000000;

// The rows share one clock, so each expected value is the total elapsed time cut down to whole
// seconds. After row three the total is 999999 us, which gives 0; one more microsecond gives 1.
// The last two rows reach 61.5 s and then 62 s, so the one-second wall step back takes nothing
// off.
TEST(UptimeSeconds, CountsElapsedTimeAndIgnoresWallClockSteps) {
    static const struct {
        const char* what;
        int64_t wall_step_us;  // the wall clock set forward (back when negative)
        int64_t elapsed_us;    // then real time passes
        int expected;          // the value after both, since the start
    } steps[] = {
        {"at the start", 0, 0, 0},
        {"wall clock set back an hour", -3600 * kSecond, 0, 0},
        {"just under a second passes", 0, kSecond - 1, 0},
        {"the first second is full", 0, 1, 1},
        {"wall clock set back two days, before the start", -2 * 86400 * kSecond, 0, 1},
        {"a minute passes", 0, 60 * kSecond, 61},
        {"wall clock set forward a year", 365 * 86400 * kSecond, 0, 61},
        {"wall clock set back a second while half a second passes", -kSecond, kSecond / 2, 61},
        {"another half second passes", 0, kSecond / 2, 62},
    };
    FakeClock clock;
    uptimeSeconds_start(&clock);
    for (const auto& s : steps) {
        clock.StepWall(static_cast<double>(s.wall_step_us) / kSecond);
        clock.AdvanceMicros(s.elapsed_us);
        EXPECT_EQ(s.expected, uptimeSeconds_now())
            << s.what << " (wall step " << s.wall_step_us << " us, elapsed " << s.elapsed_us
            << " us)";
    }
}

// Each case starts a fresh clock. 2147483648 s is one past the int32 maximum and must clamp; 100
// years is 3153600000 s.
TEST(UptimeSeconds, StaysAtTheInteger32MaximumOnceItIsReached) {
    static const struct {
        int64_t elapsed_s;
        int expected;
    } cases[] = {
        {2147483646, 2147483646},
        {2147483647, 2147483647},
        {2147483648, 2147483647},
        {int64_t{100} * 365 * 86400, 2147483647},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        uptimeSeconds_start(&clock);
        // Even the 100-year case, about 3.15e15 us, fits in int64_t.
        clock.AdvanceMicros(c.elapsed_s * kSecond);
        EXPECT_EQ(c.expected, uptimeSeconds_now()) << "elapsed " << c.elapsed_s << " s";
    }
}

}  // namespace
