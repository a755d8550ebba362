// Date and time helpers (local time zone).
#include "common.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Given when the C library cannot break a time down; same width as a real date.
const char kUnknownDate[] = "0000-00-00 00:00:00";

// Copies at most `size` - 1 bytes of `src` into `dst` and terminates it.
void CopyCut(char* dst, const char* src, size_t size)
{
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

// Splits `text` (modified) at `delims` into its first two pieces, each cut to
// fit `size` bytes. Returns false when there are fewer than two pieces.
bool SplitTwo(char* text, const char* delims, char* first, char* second, size_t size)
{
    char* save = nullptr;
    const char* a = strtok_r(text, delims, &save);
    if (a == nullptr)
        return false;
    const char* b = strtok_r(nullptr, delims, &save);
    if (b == nullptr)
        return false;
    CopyCut(first, a, size);
    CopyCut(second, b, size);
    return true;
}

}  // namespace

const char* LogDate(long t)
{
    static char buf[20];
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (localtime_r(&tt, &tm) == nullptr) {
        std::memcpy(buf, kUnknownDate, sizeof(buf));
        return buf;
    }
    int mon = tm.tm_mon + 1;
    // tm_year may be as large as INT_MAX for a 64-bit time, so the full year
    // is computed wider. A year beyond 9999 makes the text longer; snprintf
    // cuts it to the buffer.
    long long year = static_cast<long long>(tm.tm_year) + 1900;
    int n = std::snprintf(buf, sizeof(buf), "%lld-%02d-%02d %02d:%02d:%02d", year, mon,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (n < 0)
        std::memcpy(buf, kUnknownDate, sizeof(buf));
    return buf;
}

int DaysInMonth(int year, int month)
{
    if (month < 0 || month > 11)
        return 33;
    if (month == 1)
        return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    if (month == 3 || month == 5 || month == 8 || month == 10)
        return 30;
    return 31;
}

int DaysInCurrentMonth()
{
    time_t now = time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) == nullptr)
        return 33;
    return DaysInMonth(tm.tm_year + 1900, tm.tm_mon);
}

int ParseTariffTimeStr(const char* text, int& startHour, int& startMinute,
                       int& endHour, int& endMinute)
{
    if (text == nullptr)
        return -1;
    char buf[49];
    CopyCut(buf, text, sizeof(buf));

    char start[25], end[25];
    if (!SplitTwo(buf, "-", start, end, sizeof(start)))
        return -1;

    // Every field is split off before the first conversion, so a missing field
    // leaves all outputs untouched.
    char f[4][10];
    if (!SplitTwo(start, ":", f[0], f[1], sizeof(f[0])) ||
        !SplitTwo(end, ":", f[2], f[3], sizeof(f[2])))
        return -1;

    if (str2x<int>(f[0], startHour) != 0 || str2x<int>(f[1], startMinute) != 0 ||
        str2x<int>(f[2], endHour) != 0 || str2x<int>(f[3], endMinute) != 0)
        return -1;
    return 0;
}
