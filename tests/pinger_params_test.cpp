/*
 * Checks that a default PingerParams holds eight inputs named "0" and "1" with normal value 0 and
 * a temperature mapping of k 1, b 0 over 0 to 255. It also checks that copying and assigning keep
 * the strings, inputs and temperature apart.
 */
#include "pinger_params.h"

#include <gtest/gtest.h>

TEST(PingerParams, DefaultsHoldEightDefaultInputs)
{
    const PingerParams params;
    EXPECT_EQ("", params.name);
    EXPECT_EQ(0u, params.ip);
    EXPECT_EQ(0, params.timerPeriod);
    // ASSERT rather than EXPECT, because the loop below indexes bits and would read past a shorter
    // vector.
    ASSERT_EQ(8u, params.bits.size());
    for (size_t n = 0; n < params.bits.size(); ++n) {
        const BitParam& bit = params.bits[n];
        EXPECT_EQ("", bit.name) << "input " << n;
        EXPECT_EQ("0", bit.name_0) << "input " << n;
        EXPECT_EQ("1", bit.name_1) << "input " << n;
        EXPECT_EQ(0, bit.normalValue) << "input " << n;
        EXPECT_FALSE(bit.disabled) << "input " << n;
    }
    const PingerTemp& t = params.temperature;
    EXPECT_EQ(0.0, t.minTemp);
    EXPECT_EQ(255.0, t.maxTemp);
    EXPECT_EQ(0.0, t.hysteresisTemp);
    EXPECT_EQ(1.0, t.k);
    EXPECT_EQ(0.0, t.b);
    EXPECT_FALSE(t.disabled);
}

TEST(PingerParams, CopiesAreDeep)
{
    PingerParams original;
    original.name = "a";
    original.bits[3].name_1 = "shut";
    // Each change after the copy must stay on its own side.
    PingerParams copy = original;
    copy.name = "b";
    copy.bits[3].name_1 = "open";
    copy.temperature.k = 2;
    EXPECT_EQ("a", original.name);
    EXPECT_EQ("shut", original.bits[3].name_1);
    EXPECT_EQ(1.0, original.temperature.k);
    original = copy;
    EXPECT_EQ("open", original.bits[3].name_1);
}
