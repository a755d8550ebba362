// Where PINGER takes the time from. The daemon uses SYSTEM_CLOCK; tests install a
// clock they advance by hand (PINGER::SetClock).
#ifndef KORVELIN_PINGER_CLOCK_H
#define KORVELIN_PINGER_CLOCK_H

#include <sys/time.h>
#include <ctime>

class PINGER_CLOCK {
public:
    virtual ~PINGER_CLOCK() = default;
    // The current time with microseconds (arrival times).
    virtual timeval GetTimeOfDay() const = 0;
    // The current time in whole seconds (ages in the timeout check).
    virtual time_t GetTime() const = 0;
};

// gettimeofday() and time().
class SYSTEM_CLOCK : public PINGER_CLOCK {
public:
    timeval GetTimeOfDay() const override;
    time_t GetTime() const override;
};

#endif  // KORVELIN_PINGER_CLOCK_H
