#include "common.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Sets TZ for one test and restores the previous value afterwards.
class TimeZone : public ::testing::Test {
protected:
    void SetZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override
    {
        const char* old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
    }
    void TearDown() override
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

using LogDateTest = TimeZone;

TEST_F(LogDateTest, LocalDateAndTime)
{
    static const struct {
        const char* tz;
        long t;
        const char* text;
    } cases[] = {
        {"<+02>-2", 0, "1970-01-01 02:00:00"},
        {"UTC0", 0, "1970-01-01 00:00:00"},
        {"UTC0", 1236071107, "2009-03-03 09:05:07"},
        {"UTC0", -1, "1969-12-31 23:59:59"},
        {"UTC0", 2147483647, "2038-01-19 03:14:07"},
        {"UTC0", -2147483647L - 1, "1901-12-13 20:45:52"},
        {"<-05>5", 1236071107, "2009-03-03 04:05:07"},
        // Year 10000 does not fit: the text is cut to 19 characters.
        {"UTC0", 253402300800L, "10000-01-01 00:00:0"},
        // The last second the C library breaks down: its year only just fits
        // an int as a count from 1900, so the full year must be computed wider.
        {"UTC0", 67768036191676799L, "2147485547-12-31 23"},
        // Beyond what the C library can break down: the fixed placeholder.
        {"UTC0", LONG_MAX, "0000-00-00 00:00:00"},
        {"UTC0", LONG_MIN, "0000-00-00 00:00:00"},
    };
    for (const auto& c : cases) {
        SetZone(c.tz);
        EXPECT_STREQ(LogDate(c.t), c.text) << "TZ " << c.tz << " t " << c.t;
    }
}

TEST(DaysInMonth, MonthLengths)
{
    static const struct {
        int year, month, days;
    } cases[] = {
        {2000, 1, 29}, {1900, 1, 28}, {2024, 1, 29}, {2023, 1, 28}, {2100, 1, 28},
        {2023, 0, 31}, {2023, 2, 31}, {2023, 3, 30}, {2023, 5, 30}, {2023, 6, 31},
        {2023, 7, 31}, {2023, 8, 30}, {2023, 10, 30}, {2023, 11, 31},
        {2023, 12, 33}, {2023, -1, 33}, {2023, INT_MIN, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "/" << c.month;
}

using DaysInCurrentMonthTest = TimeZone;

TEST_F(DaysInCurrentMonthTest, MatchesTheLocalMonth)
{
    SetZone("UTC0");
    time_t now = time(nullptr);
    struct tm tm;
    ASSERT_NE(gmtime_r(&now, &tm), nullptr);
    const int days = DaysInCurrentMonth();
    // Allow for the month changing between the two reads.
    time_t later = time(nullptr);
    struct tm tm2;
    ASSERT_NE(gmtime_r(&later, &tm2), nullptr);
    EXPECT_TRUE(days == DaysInMonth(tm.tm_year + 1900, tm.tm_mon) ||
                days == DaysInMonth(tm2.tm_year + 1900, tm2.tm_mon))
        << days;
}

TEST(ParseTariffTimeStr, Ranges)
{
    static const struct {
        const char* text;
        int result;
        int out[4];  // outputs start as -7 each
    } cases[] = {
        {"08:30-17:45", 0, {8, 30, 17, 45}},
        {"8:30-17", -1, {-7, -7, -7, -7}},
        {"08:30", -1, {-7, -7, -7, -7}},
        {"", -1, {-7, -7, -7, -7}},
        {"08:30-17:45-20:00", 0, {8, 30, 17, 45}},
        {"8:3x-17:45", -1, {8, -7, -7, -7}},  // the failing field stays untouched
        {"8:30-17:4 5", -1, {8, 30, 17, -7}},
        {"25:99-00:00", 0, {25, 99, 0, 0}},
        {"--08::30--17:45:59", 0, {8, 30, 17, 45}},
        {"+8:30-17:45", 0, {8, 30, 17, 45}},
        // The hour field is cut to 9 characters before conversion.
        {"1234567890:30-17:45", 0, {123456789, 30, 17, 45}},
    };
    for (const auto& c : cases) {
        int v[4] = {-7, -7, -7, -7};
        EXPECT_EQ(ParseTariffTimeStr(c.text, v[0], v[1], v[2], v[3]), c.result)
            << "text '" << c.text << "'";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], c.out[i]) << "text '" << c.text << "' output " << i;
    }
}

TEST(ParseTariffTimeStr, ReadsOnlyTheFirst48Characters)
{
    const std::string tail = "08:30-17:45";
    static const struct {
        size_t leadingDashes;
        int endMinute;
    } cases[] = {{37, 45}, {38, 4}};  // 48 characters kept whole; 49 lose the last
    for (const auto& c : cases) {
        const std::string text = std::string(c.leadingDashes, '-') + tail;
        int v[4] = {};
        EXPECT_EQ(ParseTariffTimeStr(text.c_str(), v[0], v[1], v[2], v[3]), 0) << text;
        EXPECT_EQ(v[3], c.endMinute) << text;
    }
}

}  // namespace
