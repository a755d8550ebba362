/*
 * Tests PINGER_BIT's accessors: a new bit's value, state and state name, which depend on the
 * constructor flag, state names that follow the value, disabling that touches only its own flag,
 * and copies that are independent.
 */
#include "pinger_bit.h"

#include <gtest/gtest.h>

TEST(PingerBit, NewInputReportsItsNormalValue)
{
    const PINGER_BIT normallySet(true);
    EXPECT_FALSE(normallySet.GetValue());
    EXPECT_FALSE(normallySet.GetState());
    // Without SetStateNames, the names are "0" and "1".
    EXPECT_EQ("0", normallySet.GetStateName());
    EXPECT_FALSE(normallySet.GetDisabled());
    EXPECT_EQ("", normallySet.GetName());

    const PINGER_BIT normallyClear(false);
    EXPECT_TRUE(normallyClear.GetState());
    EXPECT_EQ("1", normallyClear.GetStateName());
}

TEST(PingerBit, StateNamesFollowTheValue)
{
    PINGER_BIT bit(false);
    // The first name is shown when GetState is false and the second when it is true, as both tests
    // here confirm.
    bit.SetStateNames("Open", "Closed");
    EXPECT_EQ("Closed", bit.GetStateName());
    bit.SetValue(true);
    EXPECT_TRUE(bit.GetValue());
    EXPECT_FALSE(bit.GetState());
    EXPECT_EQ("Open", bit.GetStateName());
}

TEST(PingerBit, DisablingChangesOnlyTheFlag)
{
    PINGER_BIT bit(true);
    bit.SetName("door");
    bit.SetStateNames("open", "shut");
    bit.SetValue(true);
    bit.SetDisabled(true);
    EXPECT_TRUE(bit.GetDisabled());
    EXPECT_TRUE(bit.GetValue());
    EXPECT_EQ("shut", bit.GetStateName());
    EXPECT_EQ("door", bit.GetName());
}

TEST(PingerBit, CopiesAreIndependent)
{
    PINGER_BIT original(false);
    original.SetName("a");
    // Changing the copy must not reach the original's name or value.
    PINGER_BIT copy = original;
    copy.SetName("b");
    copy.SetValue(true);
    EXPECT_EQ("a", original.GetName());
    EXPECT_FALSE(original.GetValue());
}
