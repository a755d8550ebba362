/*
 * Tests the protected parsers of COMMON_SETTINGS through TestReader, a subclass that makes them
 * public, counts ReadSettings calls and lets a test set strError. Each parser returns 0 or -1 and
 * writes its value through a pointer. The tables record the value left behind in either case and
 * the error text afterwards, which changes only on failure. ExpectParse runs one such row on a
 * fresh reader. Further tests cover NaN, error text that lasts past later successes, Reload's
 * result, range parsers calling overridden plain parsers, and copying.
 */
#include "common_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A reader that exposes the protected parsers and the error text.
class TestReader : public COMMON_SETTINGS {
public:
    using COMMON_SETTINGS::ParseDouble;
    using COMMON_SETTINGS::ParseDoubleInRange;
    using COMMON_SETTINGS::ParseInt;
    using COMMON_SETTINGS::ParseIntInRange;
    using COMMON_SETTINGS::ParseYesNo;

    // Counts each call and returns the chosen result, so Reload's pass-through can be checked. It
    // also writes strError.
    int ReadSettings() override
    {
        ++reads;
        strError = "read failed";
        return result;
    }
    // Lets a test start from a known error text, so that a success can be shown to leave that text
    // alone.
    void SetError(const std::string& text) { strError = text; }

    // The value ReadSettings returns, set by each test before calling Reload.
    int result = 0;
    int reads = 0;
};

// strError before each parse; a successful parse must leave it so.
const char kPrevious[] = "previous failure";

// Exact comparison for int and a tolerant one for double let one ExpectParse serve both. '1.5E-1'
// need not come out bit-equal to the literal 0.15.
void ExpectSameValue(int expected, int actual) { EXPECT_EQ(expected, actual); }
void ExpectSameValue(double expected, double actual) { EXPECT_DOUBLE_EQ(expected, actual); }

// Runs parse on a fresh reader whose strError is kPrevious and *val a
// sentinel, then checks the result, the number stored and the error text.
template <typename T, typename Parse>
void ExpectParse(const std::string& input, Parse parse, int ret, T expected, const char* error)
{
    // Puts the parser name and input into every failure message from this row.
    SCOPED_TRACE(input);
    TestReader r;
    r.SetError(kPrevious);
    // The sentinel shows whether a parser writes *val. The rows expecting 0 on failure prove that
    // it is overwritten even then.
    T val = T(12345);
    EXPECT_EQ(ret, parse(r, &val));
    ExpectSameValue(expected, val);
    EXPECT_EQ(error, r.GetStrError());
}

TEST(CommonSettingsTest, ParseYesNo)
{
    // Matching ignores case, but the whole text must be 'yes' or 'no'. Spaces, abbreviations and
    // other truth words fail, and the error quotes the text as given.
    static const struct {
        const char* value;
        int ret;
        bool expected;      // *val after a success
        const char* error;  // strError afterwards
    } cases[] = {
        {"yes", 0, true, kPrevious},
        {"YES", 0, true, kPrevious},
        {"yEs", 0, true, kPrevious},
        {"no", 0, false, kPrevious},
        {"No", 0, false, kPrevious},
        {"y", -1, false, "Incorrect value 'y'."},
        {"1", -1, false, "Incorrect value '1'."},
        {"true", -1, false, "Incorrect value 'true'."},
        {"yes ", -1, false, "Incorrect value 'yes '."},
        {" no", -1, false, "Incorrect value ' no'."},
        {"", -1, false, "Incorrect value ''."},
        {"yesno", -1, false, "Incorrect value 'yesno'."},
    };
    for (const auto& c : cases) {
        for (bool initial : {false, true}) {
            SCOPED_TRACE(std::string("value '") + c.value + "', initial " + (initial ? "true" : "false"));
            TestReader r;
            r.SetError(kPrevious);
            bool val = initial;
            EXPECT_EQ(c.ret, r.ParseYesNo(c.value, &val));
            // On failure the flag keeps what it held, which is why each row runs with both
            // starting values.
            EXPECT_EQ(c.ret == 0 ? c.expected : initial, val);
            EXPECT_EQ(c.error, r.GetStrError());
        }
    }
}

TEST(CommonSettingsTest, ParseYesNoRefusesEmbeddedZeroByte)
{
    TestReader r;
    bool val = false;
    // The five-character string holds 'yes', a zero byte and 'x'. It fails because the whole
    // string must match, not just the part before the zero byte.
    EXPECT_EQ(-1, r.ParseYesNo(std::string("yes\0x", 5), &val));
    EXPECT_FALSE(val);
}

TEST(CommonSettingsTest, ParseInt)
{
    // Leading white space and one sign are allowed, and empty text gives 0. Values out of range
    // saturate without error. A trailing character fails, but the digits read before it are still
    // stored, so '60s' leaves 60 and '0x10' leaves 0.
    static const struct {
        const char* value;
        int ret;
        int expected;  // *val afterwards, failure or not
        const char* error;
    } cases[] = {
        {"", 0, 0, kPrevious},
        {"42", 0, 42, kPrevious},
        {" 42", 0, 42, kPrevious},
        {"\t-17", 0, -17, kPrevious},
        {"+7", 0, 7, kPrevious},
        {"007", 0, 7, kPrevious},
        {"2147483647", 0, 2147483647, kPrevious},
        {"-2147483648", 0, -2147483647 - 1, kPrevious},
        // Beyond the 32-bit range: saturates, no error.
        {"2147483648", 0, 2147483647, kPrevious},
        {"99999999999999999999999", 0, 2147483647, kPrevious},
        {"-2147483649", 0, -2147483647 - 1, kPrevious},
        {"-99999999999999999999999", 0, -2147483647 - 1, kPrevious},
        {"42 ", -1, 42, "Cannot convert '42 ' to integer."},
        {"0x10", -1, 0, "Cannot convert '0x10' to integer."},
        {"1e3", -1, 1, "Cannot convert '1e3' to integer."},
        {"60s", -1, 60, "Cannot convert '60s' to integer."},
        {"abc", -1, 0, "Cannot convert 'abc' to integer."},
        {" ", -1, 0, "Cannot convert ' ' to integer."},
        {"-", -1, 0, "Cannot convert '-' to integer."},
        {"1.5", -1, 1, "Cannot convert '1.5' to integer."},
    };
    for (const auto& c : cases) {
        ExpectParse(std::string("ParseInt '") + c.value + "'",
                    [&](TestReader& r, int* val) { return r.ParseInt(c.value, val); },
                    c.ret, c.expected, c.error);
    }
}

TEST(CommonSettingsTest, ParseIntRefusesEmbeddedZeroByte)
{
    TestReader r;
    int val = 0;
    // The digit before the zero byte is stored, yet the call fails because the text does not end
    // there.
    EXPECT_EQ(-1, r.ParseInt(std::string("5\0" "5", 3), &val));
    EXPECT_EQ(5, val);
}

TEST(CommonSettingsTest, ParseIntInRange)
{
    // Both bounds are inclusive. A value outside them is still stored, with an error quoting the
    // text. A conversion failure keeps the conversion's error text instead of a range message.
    static const struct {
        const char* value;
        int min, max;
        int ret;
        int expected;
        const char* error;
    } cases[] = {
        {"1", 1, 10000, 0, 1, kPrevious},
        {"10000", 1, 10000, 0, 10000, kPrevious},
        {"0", 1, 10000, -1, 0, "Value '0' out of range."},
        {"10001", 1, 10000, -1, 10001, "Value '10001' out of range."},
        {"abc", 1, 10, -1, 0, "Cannot convert 'abc' to integer."},
        {"60s", 1, 10000, -1, 60, "Cannot convert '60s' to integer."},
        {"-5", -5, -5, 0, -5, kPrevious},
        {"2000000000", 0, 2000000000, 0, 2000000000, kPrevious},
        {"2000000001", 0, 2000000000, -1, 2000000001, "Value '2000000001' out of range."},
        // Saturation happens before the range check.
        {"3000000000", 0, 2147483647, 0, 2147483647, kPrevious},
    };
    for (const auto& c : cases) {
        ExpectParse(std::string("ParseIntInRange '") + c.value + "', " + std::to_string(c.min) + ", " +
                        std::to_string(c.max),
                    [&](TestReader& r, int* val) { return r.ParseIntInRange(c.value, c.min, c.max, val); },
                    c.ret, c.expected, c.error);
    }
}

TEST(CommonSettingsTest, ParseDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Exponents, hex, 'inf' and 'Infinity' are accepted. As with ParseInt, empty text gives 0, and
    // a stray character fails while the leading number stays stored, so '1,5' leaves 1.0.
    static const struct {
        const char* value;
        int ret;
        double expected;
        const char* error;
    } cases[] = {
        {"", 0, 0.0, kPrevious},
        {"1e3", 0, 1000.0, kPrevious},
        {"-273", 0, -273.0, kPrevious},
        {" 0.5", 0, 0.5, kPrevious},
        {"+2.25", 0, 2.25, kPrevious},
        {"1.5E-1", 0, 0.15, kPrevious},
        {"0x10", 0, 16.0, kPrevious},
        {"inf", 0, inf, kPrevious},
        {"-Infinity", 0, -inf, kPrevious},
        {"1,5", -1, 1.0, "Cannot convert '1,5' to double."},
        {"1.5 ", -1, 1.5, "Cannot convert '1.5 ' to double."},
        {"abc", -1, 0.0, "Cannot convert 'abc' to double."},
        {"12kg", -1, 12.0, "Cannot convert '12kg' to double."},
    };
    for (const auto& c : cases) {
        ExpectParse(std::string("ParseDouble '") + c.value + "'",
                    [&](TestReader& r, double* val) { return r.ParseDouble(c.value, val); },
                    c.ret, c.expected, c.error);
    }
}

TEST(CommonSettingsTest, ParseDoubleNan)
{
    TestReader r;
    double val = 0.0;
    EXPECT_EQ(0, r.ParseDouble("nan", &val));
    EXPECT_TRUE(std::isnan(val));
    // This reader's error text was never set, so the empty text shows that NaN is not treated as
    // an error.
    EXPECT_EQ("", r.GetStrError());
}

TEST(CommonSettingsTest, ParseDoubleInRange)
{
    static const struct {
        const char* value;
        double min, max;
        int ret;
        double expected;
        const char* error;
    } cases[] = {
        {"1000", -273, 1000, 0, 1000.0, kPrevious},
        {"-273", -273, 1000, 0, -273.0, kPrevious},
        {"1000.0001", -273, 1000, -1, 1000.0001, "Value '1000.0001' out of range."},
        {"-273.5", -273, 1000, -1, -273.5, "Value '-273.5' out of range."},
        {"-0.1", 0, 100000, -1, -0.1, "Value '-0.1' out of range."},
        {"inf", -273, 1000, -1, std::numeric_limits<double>::infinity(), "Value 'inf' out of range."},
        {"1,5", -273, 1000, -1, 1.0, "Cannot convert '1,5' to double."},
    };
    for (const auto& c : cases) {
        ExpectParse(std::string("ParseDoubleInRange '") + c.value + "', " + std::to_string(c.min) + ", " +
                        std::to_string(c.max),
                    [&](TestReader& r, double* val) { return r.ParseDoubleInRange(c.value, c.min, c.max, val); },
                    c.ret, c.expected, c.error);
    }
}

TEST(CommonSettingsTest, ParseDoubleInRangeAcceptsNan)
{
    TestReader r;
    double val = 0.0;
    // NaN passes the range check here, while 'inf' in the table above is refused.
    EXPECT_EQ(0, r.ParseDoubleInRange("nan", -273, 1000, &val));
    EXPECT_TRUE(std::isnan(val));
}

TEST(CommonSettingsTest, ErrorTextSurvivesLaterSuccess)
{
    TestReader r;
    EXPECT_EQ("", r.GetStrError());
    int i = 0;
    bool b = false;
    double d = 0;
    // The failure text stays through later successes of any parser and is replaced only by the
    // next failure.
    EXPECT_EQ(-1, r.ParseInt("x1", &i));
    EXPECT_EQ(0, r.ParseInt("1", &i));
    EXPECT_EQ(0, r.ParseYesNo("yes", &b));
    EXPECT_EQ(0, r.ParseDoubleInRange("5", 0, 10, &d));
    EXPECT_EQ("Cannot convert 'x1' to integer.", r.GetStrError());
    EXPECT_EQ(-1, r.ParseYesNo("maybe", &b));
    EXPECT_EQ("Incorrect value 'maybe'.", r.GetStrError());
}

TEST(CommonSettingsTest, ReloadReturnsReadSettingsResult)
{
    // Reload must call ReadSettings exactly once and return its value unchanged, whether zero,
    // negative or positive.
    for (int result : {0, -1, -7, 3}) {
        SCOPED_TRACE("ReadSettings returns " + std::to_string(result));
        TestReader r;
        r.result = result;
        EXPECT_EQ(result, r.Reload());
        EXPECT_EQ(1, r.reads);
    }
}

// The range parsers must reach the plain parsers through the virtual table.
class HexReader : public TestReader {
protected:
    // Reads the text as hexadecimal, so getting 255 from 'ff' can only come from this override.
    int ParseInt(const std::string& value, int* val) override
    {
        *val = static_cast<int>(strtol(value.c_str(), nullptr, 16));
        return 0;
    }
    // Ignores the text and always gives 5.0, so the range result depends only on the bounds.
    int ParseDouble(const std::string&, double* val) override
    {
        *val = 5.0;
        return 0;
    }
};

TEST(CommonSettingsTest, RangeParsersUseOverriddenParsers)
{
    HexReader r;
    int i = 0;
    EXPECT_EQ(0, r.ParseIntInRange("ff", 0, 255, &i));
    EXPECT_EQ(255, i);
    double d = 0;
    EXPECT_EQ(0, r.ParseDoubleInRange("anything", 0, 10, &d));
    EXPECT_EQ(5.0, d);
    // 5.0 is below the lower bound 6, and the range error still quotes the original text.
    EXPECT_EQ(-1, r.ParseDoubleInRange("anything", 6, 10, &d));
    EXPECT_EQ("Value 'anything' out of range.", r.GetStrError());
}

TEST(CommonSettingsTest, CopyKeepsErrorText)
{
    TestReader r;
    bool b;
    r.ParseYesNo("x", &b);
    // The copy must carry strError across, so an error found before copying is not lost.
    TestReader copy(r);
    EXPECT_EQ("Incorrect value 'x'.", copy.GetStrError());
}

} // namespace
