// COMMON_SETTINGS: base class of the settings readers.
//
// Keeps the text of the last failure (strError) and offers value parsers for
// yes/no flags, integers and floating-point numbers, optionally range-checked.
// Every parser returns 0 on success and -1 on failure; a failure overwrites
// strError, a success leaves it as it was. Nothing is printed or thrown.
//
// The range parsers call ParseInt/ParseDouble through the virtual table, so an
// override of those changes what the range parsers accept.
//
// This unit is also shipped as libsettingsparse.so and settingsparse.o; the
// class layout and the order of its virtual functions are part of that
// interface and must not change.
//
// Not thread-safe: an object is used by one thread at a time.
#ifndef KORVELIN_COMMON_SETTINGS_H
#define KORVELIN_COMMON_SETTINGS_H

#include <string>

class COMMON_SETTINGS {
public:
    COMMON_SETTINGS();
    virtual ~COMMON_SETTINGS();

    // Calls ReadSettings() and returns its result unchanged.
    virtual int Reload();
    // Implemented by each reader: 0 on success, a negative value on failure
    // with the reason in strError.
    virtual int ReadSettings() = 0;
    // A copy of the text of the last failure (empty if none yet).
    virtual std::string GetStrError() const;

protected:
    // Decimal integer (strtol, base 10). Leading white space and a sign are
    // accepted, anything after the digits is not; the empty text gives 0.
    // Values outside the 32-bit int range saturate to INT_MIN/INT_MAX.
    // *val receives the converted number even on failure.
    virtual int ParseInt(const std::string& value, int* val);
    // ParseInt, then min <= *val <= max. *val keeps the number on failure.
    virtual int ParseIntInRange(const std::string& value, int min, int max, int* val);
    // Floating-point number (strtod syntax, '.' as decimal point whatever the
    // process locale). *val receives the converted number even on failure.
    virtual int ParseDouble(const std::string& value, double* val);
    // ParseDouble, then min <= *val <= max (a NaN passes).
    virtual int ParseDoubleInRange(const std::string& value, double min, double max, double* val);
    // "yes" or "no" without regard to case; *val untouched on failure.
    virtual int ParseYesNo(const std::string& value, bool* val);

    std::string strError;
};

#endif
