// Number and text helpers.
#include "common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Returns 0 only when strtod consumed the whole text; any trailing character gives EINVAL, and
// value still holds the parsed prefix.
int strtodouble2(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' ? 0 : EINVAL;
}

// Output longer than 1023 characters is cut to 1023, but the return value is vsnprintf's full
// length, so a result above 1023 signals truncation.
int strprintf(std::string* out, const char* format, ...)
{
    char buf[1024];
    buf[0] = '\0';
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    buf[sizeof(buf) - 1] = '\0';
    out->assign(buf);
    return n;
}

int printfd(const char* tag, const char* format, ...)
{
    char buf[255];
    buf[0] = '\0';
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    buf[sizeof(buf) - 1] = '\0';

    // LogDate's text is at least 16 characters; the time of day starts at 11.
    const char* date = LogDate(static_cast<long>(time(nullptr)));
    // The tag is right-aligned in 18 columns; the formatted text follows unchanged, so it must
    // bring its own newline.
    std::printf("%18s > %s > ", tag, date + 11);
    std::fputs(buf, stdout);
    return 0;
}

// Returns a static buffer that the next call overwrites. Mode 1 prints the plain number, 2
// kilobytes and 3 megabytes; any other mode picks the unit by size, e.g. 3145728 gives "3.00 Mb".
const char* IntToKMG(long long value, int mode)
{
    static char buf[32];
    const double v = static_cast<double>(value);
    switch (mode) {
    case 1:
        std::snprintf(buf, sizeof(buf), "%lld", value);
        break;
    case 2:
        std::snprintf(buf, sizeof(buf), "%.2f kb", v / 1024);
        break;
    case 3:
        std::snprintf(buf, sizeof(buf), "%.2f Mb", v / 1048576);
        break;
    default:
        if (value > 1073741824LL || value < -1073741824LL)
            std::snprintf(buf, sizeof(buf), "%.2f Gb", v / 1073741824);
        else if (value > 1048576LL || value < -1048576LL)
            std::snprintf(buf, sizeof(buf), "%.2f Mb", v / 1048576);
        else
            std::snprintf(buf, sizeof(buf), "%.2f kb", v / 1024);
        break;
    }
    return buf;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
