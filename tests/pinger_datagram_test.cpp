// The sender tool's datagrams, decoded by the daemon's own parser.

#include "pinger_datagram.h"

#include <arpa/inet.h>

#include <vector>

#include <gtest/gtest.h>

#include "packet_parser.h"
#include "pinger_test_support.h"

namespace {

TEST(PingerDatagramTest, EveryInputsByteAndReadingSurvivesTheParser)
{
    ScopedPingerSeams seams;
    std::vector<PINGER> pingers;
    PACKET_PARSER parser(&pingers);
    pingers.push_back(PINGER(MakeParams("127.0.0.2"), 0));
    const unsigned ip = inet_addr("127.0.0.2");

    // Every input byte from 0 to 255 is sent, with the reading paired as 255 minus the value, so
    // both cover their full range.
    for (int value = 0; value < 256; ++value) {
        const uint8_t v = static_cast<uint8_t>(value);
        const uint8_t reading = static_cast<uint8_t>(255 - value);

        // Each format 2 datagram must be 35 bytes, the only length the parser accepts for version
        // 2.
        std::vector<uint8_t> d2 = pinger_datagram::EncodeFormat2(v, reading);
        ASSERT_EQ(d2.size(), 35u);
        ASSERT_EQ(parser.Parse(ip, reinterpret_cast<const char*>(d2.data()),
                               static_cast<int>(d2.size())), 0);
        EXPECT_EQ(pingers[0].GetDX(), value) << "format 2, inputs " << value;
        EXPECT_EQ(pingers[0].GetACP(), reading) << "format 2, reading " << int(reading);
        EXPECT_EQ(pingers[0].GetVersion(), 2);

        // Format 1 follows format 2 on the same pinger, so each check sees the format just parsed.
        // Format 1 carries no reading, so ACP stays at 36.
        std::vector<uint8_t> d1 = pinger_datagram::EncodeFormat1(v);
        ASSERT_EQ(d1.size(), 74u);
        ASSERT_EQ(parser.Parse(ip, reinterpret_cast<const char*>(d1.data()),
                               static_cast<int>(d1.size())), 0);
        EXPECT_EQ(pingers[0].GetDX(), value) << "format 1, inputs " << value;
        EXPECT_EQ(pingers[0].GetACP(), 36) << "format 1";
        EXPECT_EQ(pingers[0].GetVersion(), 1);
    }
}

TEST(PingerDatagramTest, ParseHex)
{
    static const struct {
        const char* text;
        bool ok;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", true, {}},
        {"00ff1A", true, {0x00, 0xff, 0x1a}},
        {"15 0a:3C-01", true, {0x15, 0x0a, 0x3c, 0x01}},
        {"1", false, {}},
        {"1 5", false, {}},
        {"zz", false, {}},
    };
    for (const auto& c : cases) {
        // out starts non-empty, so a successful parse must replace its contents rather than
        // append. On failure its contents are not checked.
        std::vector<uint8_t> out{0xEE};
        // Space, colon and dash are accepted between byte pairs. An odd digit count, a separator
        // inside a pair, or a non-hex character fails.
        EXPECT_EQ(pinger_datagram::ParseHex(c.text, &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

} // namespace
