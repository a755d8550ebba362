/*
 * Reads the wall clock and CLOCK_MONOTONIC. Monotonic nanoseconds are truncated to microseconds,
 * so 1999 ns becomes 1 µs.
 */
#include "pinger_clock.h"

#include <ctime>

timeval SYSTEM_CLOCK::GetTimeOfDay() const
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

timeval SYSTEM_CLOCK::GetMonotonic() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    timeval tv{};
    tv.tv_sec = ts.tv_sec;
    tv.tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
    return tv;
}
