/*
 * Pins down the text helpers from common.h: conversions between numbers and text, the printf-style
 * formatters and their length cut-offs, the size formatter IntToKMG and the ASCII character tests.
 * Each test walks a table of inputs with the exact output and return value expected. Limits,
 * signs, overflow and stray characters are recorded there as behaviour to keep. The printfd tests
 * capture standard output and rebuild the expected line from LogDate, and they allow for the clock
 * ticking over during the call.
 */
#include "common.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace {

TEST(X2str, DecimalTexts)
{
    std::string out;
    static const struct {
        int value;
        const char* text;
    } ints[] = {
        {0, "0"}, {7, "7"}, {-9, "-9"}, {10, "10"}, {1000, "1000"}, {-1000, "-1000"},
        {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& c : ints) {
        // Filling out with longer text first shows that x2str replaces the whole string rather
        // than writing over its start.
        out = "stale text longer than any number";
        EXPECT_EQ(x2str<int>(c.value, out), c.text) << "int " << c.value;
    }
    static const struct {
        long value;
        const char* text;
    } longs[] = {{0, "0"}, {-1, "-1"}, {LONG_MIN, "-9223372036854775808"}, {3600, "3600"}};
    for (const auto& c : longs)
        EXPECT_EQ(x2str<long>(c.value, out), c.text) << "long " << c.value;
    static const struct {
        unsigned int value;
        const char* text;
    } uints[] = {{0u, "0"}, {4294967295u, "4294967295"}, {100u, "100"}};
    for (const auto& c : uints)
        EXPECT_EQ(x2str<unsigned int>(c.value, out), c.text) << "unsigned " << c.value;
    EXPECT_EQ(x2str<bool>(true, out), "1");
    EXPECT_EQ(x2str<bool>(false, out), "0");
    // Comparing addresses proves that the reference returned is out itself, so a caller can use
    // the result in place.
    EXPECT_EQ(&x2str<int>(5, out), &out) << "returns the caller's string";
}

TEST(Str2x, IntTexts)
{
    // Only digits with at most one leading sign are accepted. Empty text, a lone sign, two signs,
    // any space and any trailing character return -1. Leading zeros and '-0' are fine.
    static const struct {
        const char* text;
        int result;
        int value;  // 12345 (untouched) on failure
    } cases[] = {
        {"", -1, 12345},     {"+", -1, 12345},   {"-", -1, 12345},    {"+-5", -1, 12345},
        {"-+5", -1, 12345},  {"-0", 0, 0},       {"007", 0, 7},       {"-123", 0, -123},
        {"+42", 0, 42},      {"12x", -1, 12345}, {"1x2", -1, 12345},  {"1 2", -1, 12345},
        {" 1", -1, 12345},   {"1 ", -1, 12345},  {"2147483647", 0, INT_MAX},
        {"-2147483648", 0, INT_MIN},
        // No range check: the value is reduced modulo 2^32.
        {"2147483648", 0, INT_MIN}, {"4294967296", 0, 0}, {"4294967297", 0, 1},
        {"99999999999999999999", 0, 1661992959}, {"-4294967295", 0, 1},
    };
    for (const auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(str2x<int>(c.text, value), c.result) << "text '" << c.text << "'";
        EXPECT_EQ(value, c.value) << "text '" << c.text << "'";
    }
}

TEST(Strtodouble2, WholeTextOrEinval)
{
    // Unlike str2x, leading space is accepted, and empty text succeeds with 0. Text left after the
    // number returns 22 but still stores the number read so far, so '1.5x' leaves 1.5 and 'abc'
    // leaves 0. Exponents and hex such as '0x10' (16) are read.
    static const struct {
        const char* text;
        int result;
        double value;
    } cases[] = {
        {" 1.5", 0, 1.5}, {"1.5 ", 22, 1.5}, {"", 0, 0.0},     {"-2e3", 0, -2000.0},
        {"abc", 22, 0.0}, {"1.5x", 22, 1.5}, {"0x10", 0, 16.0},
    };
    for (const auto& c : cases) {
        double value = -99.0;
        EXPECT_EQ(strtodouble2(c.text, value), c.result) << "text '" << c.text << "'";
        EXPECT_DOUBLE_EQ(value, c.value) << "text '" << c.text << "'";
    }
}

TEST(Strprintf, FormatsAndCutsAt1023)
{
    std::string out = "old";
    EXPECT_EQ(strprintf(&out, "%s=%d", "n", 42), 4);
    EXPECT_EQ(out, "n=42");

    // The return is the full formatted length, 2000, even though the stored text stops at 1023
    // characters.
    const std::string big(2000, 'x');
    EXPECT_EQ(strprintf(&out, "%s", big.c_str()), 2000);
    EXPECT_EQ(out, big.substr(0, 1023));

    // An empty result clears the old contents rather than leaving 'n=42'.
    EXPECT_EQ(strprintf(&out, "%s", ""), 0);
    EXPECT_EQ(out, "");
}

// Captures what printfd writes and checks it against the time taken around it.
TEST(Printfd, TaggedTimeStampedLine)
{
    // The tag is right-aligned in 18 columns, and a longer tag is printed whole. The message is
    // printed as already formatted, so '%s %d' in it is not expanded a second time.
    static const struct {
        const char* tag;
        const char* expectedPrefix;  // before the time of day
        const char* message;         // printfd's formatted result
    } cases[] = {
        {"net", "               net > ", "load 50%\n"},
        {"", "                   > ", "x"},
        {"a-tag-of-twenty-chars", "a-tag-of-twenty-chars > ", "%s %d\n"},
    };
    for (const auto& c : cases) {
        const time_t before = time(nullptr);
        // The part of LogDate's text after its first 11 characters is what printfd puts between
        // the two ' > ' marks. Reading the clock both before and after the call lets the test pass
        // when a second boundary falls during it.
        const std::string t1 = LogDate(static_cast<long>(before)) + 11;
        testing::internal::CaptureStdout();
        printfd(c.tag, "%s", c.message);
        const std::string got = testing::internal::GetCapturedStdout();
        const std::string t2 = LogDate(static_cast<long>(time(nullptr))) + 11;
        const std::string want1 = std::string(c.expectedPrefix) + t1 + " > " + c.message;
        const std::string want2 = std::string(c.expectedPrefix) + t2 + " > " + c.message;
        EXPECT_TRUE(got == want1 || got == want2) << "tag '" << c.tag << "' got '" << got << "'";
    }

    // A percent sign in the formatted message is printed, not formatted again.
    testing::internal::CaptureStdout();
    EXPECT_EQ(printfd("net", "load %d%%\n", 50), 0);
    const std::string got = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.substr(got.size() - 9), "load 50%\n") << got;
}

TEST(Printfd, CutsTheMessageAt254)
{
    const std::string big(400, 'm');
    testing::internal::CaptureStdout();
    printfd("t", "%s", big.c_str());
    const std::string got = testing::internal::GetCapturedStdout();
    // 18 tag columns, ' > ', 8 characters from LogDate and ' > ' come before the message, so
    // exactly 254 message characters must follow.
    const std::string::size_type head = 18 + 3 + 8 + 3;
    ASSERT_EQ(got.size(), head + 254) << got;
    EXPECT_EQ(got.substr(head), big.substr(0, 254));
}

TEST(IntToKMG, ModesAndUnits)
{
    static const struct {
        long long value;
        int mode;
        const char* text;
    } cases[] = {
        {1073741824LL, 0, "1024.00 Mb"},
        {1073741825LL, 0, "1.00 Gb"},
        {1048576LL, 0, "1024.00 kb"},
        {1048577LL, 0, "1.00 Mb"},
        {0, 0, "0.00 kb"},
        {-2147483648LL, 0, "-2.00 Gb"},
        {-1073741824LL, 0, "-1024.00 Mb"},
        {-1048577LL, 7, "-1.00 Mb"},
        {1536, -1, "1.50 kb"},
        {-1, 1, "-1"},
        {LLONG_MIN, 1, "-9223372036854775808"},
        {1536, 2, "1.50 kb"},
        {1073741824LL, 2, "1048576.00 kb"},
        {3145728, 3, "3.00 Mb"},
        {5LL << 40, 0, "5120.00 Gb"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(IntToKMG(c.value, c.mode), c.text) << c.value << " mode " << c.mode;
}

TEST(CharTests, AsciiOnly)
{
    // Every byte value is tried. Bytes above 127, which are negative where char is signed, must
    // give false in both tests.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool digit = b >= '0' && b <= '9';
        const bool alpha = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        EXPECT_EQ(IsDigit(c), digit) << "byte " << b;
        EXPECT_EQ(IsAlpha(c), alpha) << "byte " << b;
    }
    // The neighbours of the letter ranges and a Latin-1 letter.
    static const unsigned char notLetters[] = {0x40, 0x5B, 0x60, 0x7B, 0xE9};
    for (unsigned char b : notLetters)
        EXPECT_FALSE(IsAlpha(static_cast<char>(b))) << "byte " << int(b);
}

}  // namespace
