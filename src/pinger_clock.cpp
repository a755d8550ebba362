#include "pinger_clock.h"

timeval SYSTEM_CLOCK::GetTimeOfDay() const
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

time_t SYSTEM_CLOCK::GetTime() const { return time(nullptr); }
