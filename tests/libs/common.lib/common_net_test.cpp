/*
 * Checks the address helpers from common.h against tables of inputs and the exact results each
 * must give: inet_ntostr's dotted text, how ParseIPString fills a fixed array of slots, and
 * CalcMask's prefix masks. Expected addresses are built byte by byte with AddrFromBytes. Every
 * check therefore compares the network-order layout in memory rather than a host-order integer,
 * and the tests hold on either byte order.
 */
#include "common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Lays the four bytes out in memory order and reads them back as one integer. This gives the value
// a network-order address has on the running host; 192,168,0,10 always sits in memory as those
// four bytes in that order. memcpy rather than a pointer cast keeps the read within the language's
// aliasing rules.
unsigned int AddrFromBytes(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    const unsigned char bytes[4] = {a, b, c, d};
    unsigned int v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
}

TEST(InetNtostr, DottedTextOfNetworkOrderValue)
{
    static const struct {
        unsigned long ip;
        const char* text;
    } cases[] = {
        {AddrFromBytes(192, 168, 0, 10), "192.168.0.10"},
        {0, "0.0.0.0"},
        {0xFFFFFFFFul, "255.255.255.255"},
        {AddrFromBytes(10, 0, 0, 1), "10.0.0.1"},
    };
    // The failure message prints the raw value in hex, so a byte-order mix-up shows at once.
    for (const auto& c : cases)
        EXPECT_STREQ(inet_ntostr(c.ip), c.text) << "ip 0x" << std::hex << c.ip;
}

// The value every slot holds after ParseIPString unless an address was stored there.
constexpr unsigned int kNone = 0xFFFFFFFFu;

TEST(ParseIPString, ListsOfFourSlots)
{
    const unsigned int a1 = AddrFromBytes(10, 0, 0, 1), a2 = AddrFromBytes(10, 0, 0, 2);
    const unsigned int a3 = AddrFromBytes(10, 0, 0, 3), a4 = AddrFromBytes(10, 0, 0, 4);
    const struct {
        const char* list;
        int result;
        unsigned int slots[4];
    } cases[] = {
        {"10.0.0.1,10.0.0.2", 0, {a1, a2, kNone, kNone}},
        {"10.0.0.1 10.0.0.2", 0, {a1, a2, kNone, kNone}},
        {"10.0.0.1\n10.0.0.2", 0, {a1, a2, kNone, kNone}},
        {",,10.0.0.1,,10.0.0.2,", 0, {a1, a2, kNone, kNone}},
        {"*", 0, {0, kNone, kNone, kNone}},
        {"*,10.0.0.1", 22, {kNone, kNone, kNone, kNone}},
        {"", 22, {kNone, kNone, kNone, kNone}},
        {" ,\n", 22, {kNone, kNone, kNone, kNone}},
        {"10.0.0.1,bad", 22, {a1, kNone, kNone, kNone}},
        {"255.255.255.255", 22, {kNone, kNone, kNone, kNone}},
        {"10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5,10.0.0.6", 0, {a1, a2, a3, a4}},
        {"10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,bad", 0, {a1, a2, a3, a4}},
        {"0x0a000001", 0, {a1, kNone, kNone, kNone}},
    };
    for (const auto& c : cases) {
        // Starting the slots at 1..4 shows that ParseIPString overwrites every slot, not only
        // those it fills.
        unsigned int slots[4] = {1, 2, 3, 4};
        EXPECT_EQ(ParseIPString(c.list, slots, 4), c.result) << "list '" << c.list << "'";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(slots[i], c.slots[i]) << "list '" << c.list << "' slot " << i;
    }
}

TEST(ParseIPString, ReadsOnlyTheFirst254Characters)
{
    // 28 pieces of 9 characters fill 252; the cut at 254 leaves "10" of the
    // next piece (inet_addr's short form of 0.0.0.10) and drops the bad tail.
    std::string list;
    for (int i = 0; i < 28; ++i)
        list += "10.0.0.1,";
    list += "10.0.0.2,bad";
    // Forty slots leave room past the 29 that the cut text can fill, so slot 29 shows where
    // reading stopped.
    unsigned int slots[40];
    EXPECT_EQ(ParseIPString(list.c_str(), slots, 40), 0);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(slots[i], AddrFromBytes(10, 0, 0, 1)) << "slot " << i;
    EXPECT_EQ(slots[28], AddrFromBytes(0, 0, 0, 10)) << "cut piece read as 10";
    EXPECT_EQ(slots[29], kNone) << "nothing beyond the 254th character is read";
}

TEST(ParseIPString, RefusesCountBelowOne)
{
    unsigned int slot = 7;
    // A count of zero returns 22 and writes nothing, even for the otherwise valid '*'.
    EXPECT_EQ(ParseIPString("*", &slot, 0), 22);
    EXPECT_EQ(slot, 7u);
}

TEST(CalcMask, TopBitsInNetworkOrder)
{
    // Bit counts above 32 give an all-ones mask and 0 gives an empty one. The rows compare memory
    // bytes, so 24 must lay out as FF FF FF 00 on any host.
    static const struct {
        unsigned int bits;
        unsigned char bytes[4];
    } cases[] = {
        {24, {0xFF, 0xFF, 0xFF, 0x00}}, {1, {0x80, 0, 0, 0}},
        {32, {0xFF, 0xFF, 0xFF, 0xFF}}, {40, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0, {0, 0, 0, 0}},              {31, {0xFF, 0xFF, 0xFF, 0xFE}},
        {12, {0xFF, 0xF0, 0, 0}},
    };
    for (const auto& c : cases) {
        const unsigned int mask = CalcMask(c.bits);
        EXPECT_EQ(std::memcmp(&mask, c.bytes, 4), 0)
            << "bits " << c.bits << " gave " << inet_ntostr(mask);
    }
    // The same masks read through inet_ntostr show that the two helpers agree on byte order.
    EXPECT_STREQ(inet_ntostr(CalcMask(24)), "255.255.255.0");
    EXPECT_STREQ(inet_ntostr(CalcMask(1)), "128.0.0.0");
}

}  // namespace
