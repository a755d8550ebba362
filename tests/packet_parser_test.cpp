/*
 * Tests PACKET_PARSER, which finds a pinger by sender address in a vector it holds by pointer and
 * updates it from a 35-byte (format 2) or 74-byte (format 1) datagram. Snapshot flattens every
 * accessor into one string, so a test can compare whole pinger states before and after a parse.
 * The fixture holds three pingers, the third reusing the first's address, and a ScopedPingerSeams
 * whose runner and clock the tests inspect or advance. Further tests cover unknown senders, every
 * wrong length, lookup among thousands of pingers, and a seeded random run checking that only the
 * first matching pinger changes.
 */
#include "packet_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pinger_test_support.h"

namespace {

// Everything the accessors show of a pinger, as one text.
std::string Snapshot(const PINGER& p)
{
    std::ostringstream s;
    s << p.GetStatus() << ' ' << p.GetVersion() << ' ' << p.GetACP() << ' ' << p.GetDX() << ' '
      << p.GetTemp() << ' ' << p.GetTempStatus() << ' ' << p.IsPacketRecvd() << ' '
      << p.GetLastUpdateTime() << ' ' << p.GetAvrgUpdateTime() << " bits";
    for (int n = 0; n < 8; ++n)
        s << ' ' << p.GetBit(n).GetValue();
    return s.str();
}

class PacketParserTest : public ::testing::Test {
protected:
    // pingers is declared before parser, so it exists when parser takes its address. The body then
    // fills the vector; a pointer to the vector itself stays valid as it grows.
    PacketParserTest() : parser(&pingers)
    {
        PingerParams first = MakeParams("10.0.0.1");
        // With k 0.5 and b 2, format 1's fixed reading of 36 becomes 0.5 × 36 + 2 = 20, the
        // temperature checked below.
        first.temperature.k = 0.5;
        first.temperature.b = 2;
        pingers.emplace_back(first, 0);
        pingers.emplace_back(MakeParams("10.0.0.2"), 0);
        // Same address as the first pinger, so tests can confirm that only the first match
        // receives.
        PingerParams duplicate = MakeParams("10.0.0.1");
        duplicate.name = "duplicate";
        pingers.emplace_back(duplicate, 0);
    }

    std::vector<std::string> Snapshots() const
    {
        std::vector<std::string> all;
        for (const PINGER& p : pingers)
            all.push_back(Snapshot(p));
        return all;
    }

    ScopedPingerSeams seams;
    std::vector<PINGER> pingers;
    PACKET_PARSER parser;
};

TEST_F(PacketParserTest, Format1TakesByteZeroAndTheFixedReading)
{
    // Every byte but byte 0 is 0x7F, so DX can only come from byte 0 (0xC3). ACP is 36 whatever
    // the payload holds.
    std::vector<char> data(74, '\x7F');
    data[0] = static_cast<char>(0xC3);
    EXPECT_EQ(0, parser.Parse(Ip("10.0.0.1"), data.data(), 74));
    const PINGER& p = pingers[0];
    EXPECT_EQ(1, p.GetVersion());
    EXPECT_EQ(0xC3, p.GetDX());
    EXPECT_EQ(36, p.GetACP());
    EXPECT_DOUBLE_EQ(20.0, p.GetTemp());
    EXPECT_EQ("Live", p.GetStatusName());
    EXPECT_EQ("Dead", pingers[2].GetStatusName()) << "the first pinger with the address receives";
}

TEST_F(PacketParserTest, Format2MixesTheHalvesWithoutMasking)
{
    // Format 2 computes DX = (b0 | b9 << 4) & 0xFF and ACP = (b20 | b29 << 4) & 0xFF, with no
    // masking of b0 or b20. Row one gives 0x15 | 0xA0 = 0xB5, and row four gives 0xF0 | (0xF00 &
    // 0xFF) = 0xF0, so b0's high nibble survives.
    static const struct {
        unsigned char b0, b9, b20, b29;
        int dx, acp;
    } cases[] = {
        {0x15, 0x0A, 0x3C, 0x01, 0xB5, 0x3C},
        {0x00, 0x00, 0x00, 0x1F, 0x00, 0xF0},
        {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF},
        {0xF0, 0xF0, 0x80, 0x10, 0xF0, 0x80},
        {0x00, 0x0B, 0x04, 0x02, 0xB0, 0x24},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        std::vector<char> data(35, '\x55');
        data[0] = static_cast<char>(c.b0);
        data[9] = static_cast<char>(c.b9);
        data[20] = static_cast<char>(c.b20);
        data[29] = static_cast<char>(c.b29);
        std::ostringstream in;
        in << std::hex << "bytes " << +c.b0 << ' ' << +c.b9 << ' ' << +c.b20 << ' ' << +c.b29;
        EXPECT_EQ(0, parser.Parse(Ip("10.0.0.2"), data.data(), 35)) << in.str();
        EXPECT_EQ(c.dx, pingers[1].GetDX()) << in.str();
        EXPECT_EQ(c.acp, pingers[1].GetACP()) << in.str();
        EXPECT_EQ(2, pingers[1].GetVersion()) << in.str();
    }
}

TEST_F(PacketParserTest, UnknownSenderChangesNothing)
{
    const std::vector<std::string> before = Snapshots();
    const std::vector<char> data(74, '\x01');
    // Parse returns 0 for an unknown sender with a valid length. Only the direct ProcessPinger
    // calls return -1 and set the error text.
    EXPECT_EQ(0, parser.Parse(Ip("10.0.0.9"), data.data(), 74));
    EXPECT_EQ(0, parser.Parse(Ip("10.0.0.9"), data.data(), 35));
    EXPECT_EQ(-1, parser.ProcessPinger_v1(Ip("10.0.0.9"), data.data(), 74));
    EXPECT_EQ(-1, parser.ProcessPinger_v2(Ip("192.168.1.20"), data.data(), 35));
    EXPECT_EQ("Pinger with IP '192.168.1.20' not found", parser.GetStrError());
    EXPECT_EQ(before, Snapshots());
    // No command was issued for any of these datagrams.
    EXPECT_TRUE(seams.runner.commands.empty());
    // ProcessPinger_v1 succeeds for a known sender when called directly.
    EXPECT_EQ(0, parser.ProcessPinger_v1(Ip("10.0.0.2"), data.data(), 74));
}

// Thousands of pingers, every address configured three times: each datagram goes to
// the first pinger with its sender's address, also after the list has grown.
TEST(PacketParserLookupTest, FirstPingerWithTheAddressAmongThousands)
{
    ScopedPingerSeams seams;
    std::vector<PINGER> pingers;
    PACKET_PARSER parser(&pingers);
    const auto address = [](int i) {
        return "10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
    };
    constexpr int kAddresses = 1500;
    // All three copies are appended after the 1500 originals, so positions 0 to 1499 hold the
    // first pinger for each address.
    for (int copy = 0; copy < 3; ++copy)
        for (int i = 0; i < kAddresses; ++i)
            pingers.emplace_back(MakeParams(address(i).c_str()), 0);

    const std::vector<char> data(74, '\x00');
    const auto parseFrom = [&](const std::string& ip, size_t expected) {
        EXPECT_EQ(0, parser.Parse(Ip(ip.c_str()), data.data(), 74)) << ip;
        EXPECT_TRUE(pingers[expected].IsPacketRecvd()) << ip << " -> position " << expected;
    };
    // Walks down from 1499 in steps of 7, so lookups are not made in insertion order.
    for (int i = kAddresses - 1; i >= 0; i -= 7)
        parseFrom(address(i), static_cast<size_t>(i));
    for (size_t p = kAddresses; p < pingers.size(); ++p)
        ASSERT_FALSE(pingers[p].IsPacketRecvd()) << "position " << p << " shares its address";

    EXPECT_EQ(-1, parser.ProcessPinger_v1(Ip("10.1.200.1"), data.data(), 74));
    EXPECT_EQ("Pinger with IP '10.1.200.1' not found", parser.GetStrError());

    // Pingers added later: a new address is found, a known one keeps its first pinger.
    pingers.emplace_back(MakeParams("10.1.200.1"), 0);
    // Reuses address 3, so the earlier pinger at position 3 must keep receiving.
    pingers.emplace_back(MakeParams(address(3).c_str()), 0);
    parseFrom("10.1.200.1", pingers.size() - 2);
    parseFrom(address(3), 3);
    EXPECT_FALSE(pingers.back().IsPacketRecvd());
}

TEST_F(PacketParserTest, EveryWrongLengthIsIgnored)
{
    // The buffer is 2048 bytes so every tested length fits. The loop also tries -1 and 0.
    std::vector<char> data(2048, '\x0F');
    const std::vector<std::string> before = Snapshots();
    for (int length = -1; length <= 2048; ++length) {
        if (length == 35 || length == 74)
            continue;
        EXPECT_EQ(-1, parser.Parse(Ip("10.0.0.1"), data.data(), length)) << "length " << length;
    }
    // A null buffer is rejected even with a valid length.
    EXPECT_EQ(-1, parser.Parse(Ip("10.0.0.1"), nullptr, 74));
    EXPECT_EQ(before, Snapshots());
    EXPECT_TRUE(seams.runner.commands.empty());
}

TEST_F(PacketParserTest, OwnBitsAndReadingStayZero)
{
    // Even after a datagram with every byte set, the parser's own ACP and bits stay zero or false,
    // including indexes outside 0 to 7.
    const std::vector<char> data(74, '\xFF');
    parser.Parse(Ip("10.0.0.1"), data.data(), 74);
    EXPECT_EQ(0, parser.GetACP());
    for (int n : {-1, 0, 3, 7, 8, 64})
        EXPECT_FALSE(parser.GetBit(n)) << "bit " << n;
}

TEST_F(PacketParserTest, RandomDatagramsChangeOnlyTheirSender)
{
    // The seed comes from random_device unless the environment variable sets it. It is printed and
    // traced so a failure can be repeated.
    unsigned seed = std::random_device{}();
    if (const char* env = std::getenv("KORVELIN_TEST_SEED"))
        seed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    std::cout << "seed " << seed << " (set KORVELIN_TEST_SEED to repeat)\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    const uint32_t senders[] = {Ip("10.0.0.1"), Ip("10.0.0.2"), Ip("10.0.0.3"), Ip("0.0.0.0"),
                                Ip("255.255.255.255")};
    std::vector<char> data(2048);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t sender = senders[rng() % 5];
        int length;
        // Half of the datagrams have a valid length. The rest are drawn from 0 to 2048, which can
        // still land on 35 or 74.
        switch (rng() % 4) {
        case 0: length = 35; break;
        case 1: length = 74; break;
        default: length = static_cast<int>(rng() % 2049); break;
        }
        for (int j = 0; j < length; ++j)
            data[static_cast<size_t>(j)] = static_cast<char>(rng());

        // Only the first pinger with the sender's address may change.
        int receiver = -1;
        if (length == 35 || length == 74) {
            // The receiver is computed independently as the first pinger with the sender's
            // address. The duplicate at position 2 never qualifies.
            for (size_t p = 0; p < pingers.size() && receiver < 0; ++p)
                if (pingers[p].GetIP() == sender)
                    receiver = static_cast<int>(p);
        }
        std::vector<std::string> before = Snapshots();
        const int result = parser.Parse(sender, data.data(), length);
        EXPECT_EQ(length == 35 || length == 74 ? 0 : -1, result) << "length " << length;
        std::vector<std::string> after = Snapshots();
        if (receiver >= 0) {
            const PINGER& p = pingers[static_cast<size_t>(receiver)];
            const auto byte = [&data](int k) { return static_cast<unsigned char>(data[static_cast<size_t>(k)]); };
            // This is the reference decoding: byte 0 and 36 for format 1, and the unmasked nibble
            // mix for format 2.
            const int dx = length == 74 ? byte(0) : ((byte(0) | (byte(9) << 4)) & 0xFF);
            const int acp = length == 74 ? 36 : ((byte(20) | (byte(29) << 4)) & 0xFF);
            ASSERT_EQ(dx, p.GetDX()) << "datagram " << i << ", length " << length;
            ASSERT_EQ(acp, p.GetACP()) << "datagram " << i << ", length " << length;
            // The receiver's entries are removed so the remaining pingers must be byte-for-byte
            // unchanged.
            before.erase(before.begin() + receiver);
            after.erase(after.begin() + receiver);
        }
        ASSERT_EQ(before, after) << "datagram " << i << ", length " << length;
        // Time moves 0.25 per datagram, 750 in all over the 3000 datagrams.
        seams.clock.Advance(0.25);
    }
    // The duplicate pinger was never the receiver.
    EXPECT_EQ("Dead", pingers[2].GetStatusName());
}

}  // namespace
