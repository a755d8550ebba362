// Where PINGER takes the time from. The daemon uses SYSTEM_CLOCK; tests install a
// clock they advance by hand (PINGER::SetClock).
#ifndef KORVELIN_PINGER_CLOCK_H
#define KORVELIN_PINGER_CLOCK_H

#include <sys/time.h>

#include <cstdint>

class PINGER_CLOCK {
public:
    virtual ~PINGER_CLOCK() = default;
    // The wall-clock time with microseconds: what arrival times show as a date.
    virtual timeval GetTimeOfDay() const = 0;
    // A time that only moves forward, at the rate of real time, whatever is done to
    // the wall clock (microseconds, from an arbitrary origin): elapsed times.
    virtual timeval GetMonotonic() const = 0;
};

// gettimeofday() and CLOCK_MONOTONIC.
class SYSTEM_CLOCK : public PINGER_CLOCK {
public:
    timeval GetTimeOfDay() const override;
    timeval GetMonotonic() const override;
};

// A time of either clock in microseconds, for differences between two readings.
inline int64_t Micros(const timeval& tv)
{
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + static_cast<int64_t>(tv.tv_usec);
}

#endif  // KORVELIN_PINGER_CLOCK_H
