#include "common_settings.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <strings.h>

namespace {

// The syntax of numbers in configuration files must not depend on the
// process locale of a program that links this library.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

double StrToDoubleC(const char* s, char** end)
{
    locale_t loc = CLocale();
    if (loc != static_cast<locale_t>(0))
        return strtod_l(s, end, loc);
    return strtod(s, end);
}

} // namespace

COMMON_SETTINGS::COMMON_SETTINGS()
{
}

COMMON_SETTINGS::~COMMON_SETTINGS()
{
}

int COMMON_SETTINGS::Reload()
{
    return ReadSettings();
}

std::string COMMON_SETTINGS::GetStrError() const
{
    return strError;
}

int COMMON_SETTINGS::ParseInt(const std::string& value, int* val)
{
    const char* start = value.c_str();
    char* end = nullptr;
    long n = strtol(start, &end, 10);
    // long is wider than int here; keep the 32-bit saturation callers expect.
    if (n > INT_MAX)
        n = INT_MAX;
    else if (n < INT_MIN)
        n = INT_MIN;
    *val = static_cast<int>(n);

    // Compare with the string's own end so an embedded zero byte is refused.
    if (end != start + value.size()) {
        strError = "Cannot convert '" + value + "' to integer.";
        return -1;
    }
    return 0;
}

int COMMON_SETTINGS::ParseIntInRange(const std::string& value, int min, int max, int* val)
{
    if (ParseInt(value, val) != 0)
        return -1;
    if (*val < min || *val > max) {
        strError = "Value '" + value + "' out of range.";
        return -1;
    }
    return 0;
}

int COMMON_SETTINGS::ParseDouble(const std::string& value, double* val)
{
    const char* start = value.c_str();
    char* end = nullptr;
    *val = StrToDoubleC(start, &end);
    if (end != start + value.size()) {
        strError = "Cannot convert '" + value + "' to double.";
        return -1;
    }
    return 0;
}

int COMMON_SETTINGS::ParseDoubleInRange(const std::string& value, double min, double max, double* val)
{
    if (ParseDouble(value, val) != 0)
        return -1;
    if (min > *val || *val > max) {
        strError = "Value '" + value + "' out of range.";
        return -1;
    }
    return 0;
}

int COMMON_SETTINGS::ParseYesNo(const std::string& value, bool* val)
{
    // The size checks keep a text with an embedded zero byte from matching.
    if (value.size() == 3 && strcasecmp(value.c_str(), "yes") == 0) {
        *val = true;
        return 0;
    }
    if (value.size() == 2 && strcasecmp(value.c_str(), "no") == 0) {
        *val = false;
        return 0;
    }
    strError = "Incorrect value '" + value + "'.";
    return -1;
}
