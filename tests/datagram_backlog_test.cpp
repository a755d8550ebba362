/*
 * Checks a backlog that hands datagrams out oldest first and drops one only when it has waited
 * past the age limit or when its sender has more than its share waiting. Play drives a backlog
 * from a short script on a clock starting at zero, applying each datagram by Oldest then
 * PopOldest, as the last test also does. The table test gives each script a fresh backlog with a
 * memory bound far above what scripts use, and the last test checks that bound alone.
 */
#include "datagram_backlog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Clock = DATAGRAM_BACKLOG::Clock;
using std::chrono::milliseconds;

// A fourth datagram from one sender pushes out that sender's own oldest, so "A0 A1 A2 A3 A4" keeps
// only A2 A3 A4.
constexpr unsigned kPerSender = 3;
// A wait of exactly this long still counts: at 1200 ms A0 is 1200 ms old and goes, while B400, at
// 800 ms, is applied.
constexpr milliseconds kMaxAge{1000};

sockaddr_in Sender(char name)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Adds the letter's byte value to a fixed base, so each letter gives its own IPv4 address
    // whatever the signedness of char.
    address.sin_addr.s_addr = htonl(0x7f000000u + static_cast<unsigned char>(name));
    return address;
}

// Plays a script of words on a backlog: "A20" keeps a datagram from sender A
// taken at 20 ms (its bytes are the word itself); "-" applies the oldest one
// still due at the time of the last word; "@1500" applies all that are still due
// at 1500 ms. The result lists the applied datagrams in order, blank-separated.
std::string Play(DATAGRAM_BACKLOG& backlog, const std::string& script)
{
    const Clock::time_point start{};
    Clock::time_point now = start;
    std::string applied;
    const auto applyOne = [&] {
        const DATAGRAM_BACKLOG::DATAGRAM* oldest = backlog.Oldest(now);
        if (oldest == nullptr)
            return false;
        applied += (applied.empty() ? "" : " ") + oldest->bytes;
        backlog.PopOldest();
        return true;
    };
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        if (word == "-") {
            applyOne();
        } else if (word[0] == '@') {
            now = start + milliseconds(std::stoi(word.substr(1)));
            while (applyOne()) {
            }
        } else {
            // The letter is the sender and the rest the time; the whole word, letter included,
            // becomes the bytes, which is how the result names each datagram.
            now = start + milliseconds(std::stoi(word.substr(1)));
            backlog.Add(Sender(word[0]), word.data(), word.size(), now);
        }
    }
    return applied;
}

TEST(DatagramBacklogTest, KeepsArrivalOrderAndDropsOnlyByAgeOrBySendersOwnSurplus)
{
    static const struct {
        const char* label;
        const char* script;
        const char* applied;
    } cases[] = {
        {"all applied in arrival order, however late within the limit",
         "A0 B10 A20 B30 C900 @1000", "A0 B10 A20 B30 C900"},
        {"a wait of exactly the limit is not too long", "A0 B500 @1000", "A0 B500"},
        {"waited too long: dropped, the newer ones applied", "A0 B400 A700 @1200", "B400 A700"},
        {"everything expired", "A0 B10 @2000", ""},
        {"a sender over its share loses its oldest, not its newest", "A0 A1 A2 A3 A4 @10",
         "A2 A3 A4"},
        {"another sender's datagram keeps its place among a flood",
         "Q0 F1 F2 F3 F4 F5 Q6 F7 F8 @10", "Q0 F5 Q6 F7 F8"},
        {"the surplus is taken from the middle of the backlog", "A0 F1 A2 F3 F4 F5 A6 @10",
         "A0 A2 F3 F4 F5 A6"},
        {"applied datagrams no longer count towards the share", "A0 A1 A2 - - A3 A4 @10", "A0 A1 A2 A3 A4"},
        {"each sender has a share of its own", "A0 B1 A2 B3 A4 B5 A6 B7 @10", "A2 B3 A4 B5 A6 B7"},
        {"the share and the age limit together", "F0 Q100 F200 F300 F400 F500 F1300 @1300",
         "F400 F500 F1300"},
        {"a backlog that ran empty starts afresh", "A0 A1 A2 A3 @10 A20 A21 A22 @30", "A1 A2 A3 A20 A21 A22"},
    };
    for (const auto& c : cases) {
        // The bound of 1,048,576 bytes is far above what any script adds, so only age and share
        // decide here.
        DATAGRAM_BACKLOG backlog({kMaxAge, kPerSender, size_t{1} << 20});
        EXPECT_EQ(Play(backlog, c.script), c.applied) << c.label << ": " << c.script;
        EXPECT_TRUE(backlog.Empty()) << c.label;
    }
}

TEST(DatagramBacklogTest, OldestExpiryIsThatOfTheOldestDatagramStillWaiting)
{
    DATAGRAM_BACKLOG backlog({kMaxAge, kPerSender, size_t{1} << 20});
    // A0 goes when A400 arrives, leaving B100 oldest: 100 + 1000 = 1100 ms.
    Play(backlog, "A0 B100 A200 A300 A400");  // A0 goes for A's surplus
    EXPECT_EQ(backlog.OldestExpiry(), Clock::time_point{} + milliseconds(1100));
    // This call's clock restarts at zero, so "-" applies B100 and A200 becomes oldest: 200 + 1000
    // = 1200 ms.
    Play(backlog, "-");
    EXPECT_EQ(backlog.OldestExpiry(), Clock::time_point{} + milliseconds(1200));
}

// The memory bound: Full once the kept datagrams take maxBytes, and free again
// as they go, dropped ones included.
TEST(DatagramBacklogTest, FullAtTheMemoryBoundUntilDatagramsLeave)
{
    const std::string datagram(1000, 'x');
    DATAGRAM_BACKLOG backlog({kMaxAge, 1000, 10 * 1000});
    int kept = 0;
    // Ten datagrams of 1000 bytes reach the 10000-byte bound, but nine are accepted too; the cap
    // of 100 ends the loop if Full never turns true.
    for (; !backlog.Full() && kept < 100; ++kept)
        backlog.Add(Sender('A'), datagram.data(), datagram.size(), Clock::time_point{});
    EXPECT_GE(kept, 9) << "datagrams kept before the bound";
    EXPECT_LE(kept, 10) << "datagrams kept before the bound";
    backlog.Oldest(Clock::time_point{});
    backlog.PopOldest();
    EXPECT_FALSE(backlog.Full()) << "after one was applied";
    // Every datagram left was taken at 0 ms and is now 1001 ms old, so Oldest drops them all and
    // returns null.
    EXPECT_EQ(backlog.Oldest(Clock::time_point{} + milliseconds(1001)), nullptr);
    EXPECT_TRUE(backlog.Empty());
    EXPECT_FALSE(backlog.Full());

    // A sender's surplus frees its bytes at once.
    DATAGRAM_BACKLOG shared({kMaxAge, 2, 10 * 1000});
    // With a share of two, B keeps 2 bytes and F 2000, far under 10000, though F added 100,000
    // bytes.
    for (int i = 0; i < 100; ++i) {
        shared.Add(Sender('B'), "b", 1, Clock::time_point{});
        shared.Add(Sender('F'), datagram.data(), datagram.size(), Clock::time_point{});
    }
    EXPECT_FALSE(shared.Full()) << "two datagrams of each sender are waiting";
}

}  // namespace
