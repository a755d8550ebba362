#include "common.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Converts `in` with the C library's own code-page tables. Returns false when
// the conversion is not available or the target has no such character.
bool Iconv(const char* to, const char* from, std::string in, std::string* out)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char dst[16];
    char* ip = &in[0];
    char* op = dst;
    size_t il = in.size(), ol = sizeof(dst);
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    if (ok)
        out->assign(dst, op);
    return ok;
}

bool IsCyrillic(const std::string& utf32le)
{
    if (utf32le.size() != 4)
        return false;
    const unsigned cp = static_cast<unsigned char>(utf32le[0]) |
                        static_cast<unsigned>(static_cast<unsigned char>(utf32le[1])) << 8 |
                        static_cast<unsigned>(static_cast<unsigned char>(utf32le[2])) << 16;
    return cp >= 0x400 && cp <= 0x4FF;
}

unsigned char KoiToWinByte(unsigned char b)
{
    const char in[2] = {static_cast<char>(b), 0};
    char out[2] = {0, 0};
    KOIToWin(in, out, 1);
    return static_cast<unsigned char>(out[0]);
}

unsigned char WinToKoiByte(unsigned char b)
{
    const char in[2] = {static_cast<char>(b), 0};
    char out[2] = {0, 0};
    WinToKOI(in, out, 1);
    return static_cast<unsigned char>(out[0]);
}

// Every byte against the published code pages as the C library's iconv has
// them: a Cyrillic letter of the source page that the other page also has
// moves to its code there; every other byte keeps its value.
TEST(LetterTables, MatchThePublishedCodePages)
{
    const struct {
        const char* from;
        const char* to;
        unsigned char (*convert)(unsigned char);
    } directions[] = {
        {"KOI8-U", "CP1251", KoiToWinByte},
        {"CP1251", "KOI8-U", WinToKoiByte},
    };
    for (const auto& d : directions) {
        int moved = 0;
        for (int b = 0; b < 256; ++b) {
            unsigned char expected = static_cast<unsigned char>(b);
            std::string utf32, target;
            if (Iconv("UTF-32LE", d.from, std::string(1, static_cast<char>(b)), &utf32) &&
                IsCyrillic(utf32) && Iconv(d.to, "UTF-32LE", utf32, &target) &&
                target.size() == 1) {
                expected = static_cast<unsigned char>(target[0]);
                ++moved;
            }
            EXPECT_EQ(d.convert(static_cast<unsigned char>(b)), expected)
                << d.from << " byte 0x" << std::hex << b;
        }
        EXPECT_EQ(moved, 74) << d.from;
    }
}

TEST(LetterTables, KnownBytesAndRoundTrips)
{
    static const struct {
        unsigned char koi, win;
    } letters[] = {
        {0xC1, 0xE0}, {0xE1, 0xC0}, {0xBD, 0xA5}, {0xAD, 0xB4}, {0xB3, 0xA8},
        {0xA3, 0xB8}, {0xC0, 0xFE}, {0xFF, 0xDA}, {0xF1, 0xDF}, {0xA6, 0xB3},
    };
    for (const auto& l : letters) {
        EXPECT_EQ(KoiToWinByte(l.koi), l.win) << "koi 0x" << std::hex << int(l.koi);
        EXPECT_EQ(WinToKoiByte(l.win), l.koi) << "win 0x" << std::hex << int(l.win);
    }
    // Signs both pages have at other places stay where they are, and a KOI8-U
    // non-letter keeps its value even where Windows-1251 has a letter.
    static const unsigned char koiKept[] = {0x9A, 0x9C, 0x9E, 0xBF, 0xA8, 0x80};
    for (unsigned char b : koiKept)
        EXPECT_EQ(KoiToWinByte(b), b) << "koi 0x" << std::hex << int(b);
    static const unsigned char winKept[] = {0xA0, 0xB0, 0xB7, 0xA9, 0x80, 0xA1};
    for (unsigned char b : winKept)
        EXPECT_EQ(WinToKoiByte(b), b) << "win 0x" << std::hex << int(b);
    for (int b = 0; b < 0x80; ++b) {
        EXPECT_EQ(KoiToWinByte(static_cast<unsigned char>(b)), b) << b;
        EXPECT_EQ(WinToKoiByte(static_cast<unsigned char>(b)), b) << b;
    }
}

TEST(LetterConversion, CStringStopsAtNulOrLen)
{
    const char koi[] = "\xF0\xD2\xC9\xD7\xC5";  // Привет less the last letter
    const char win[] = "\xCF\xF0\xE8\xE2\xE5";
    static const struct {
        int len;
        int written;  // bytes converted, NUL included when it was reached
    } cases[] = {{3, 3}, {5, 5}, {6, 6}, {10, 6}, {0, 0}};
    for (const auto& c : cases) {
        char out[12];
        std::memset(out, '#', sizeof(out));
        KOIToWin(koi, out, c.len);
        EXPECT_EQ(std::memcmp(out, win, c.written), 0) << "len " << c.len;
        EXPECT_EQ(out[c.written], '#') << "len " << c.len << ": nothing written past";
    }
    // In place, both ways.
    char buf[sizeof(koi)];
    std::memcpy(buf, koi, sizeof(koi));
    KOIToWin(buf, buf, sizeof(buf));
    EXPECT_STREQ(buf, win);
    WinToKOI(buf, buf, sizeof(buf));
    EXPECT_STREQ(buf, koi);
}

TEST(LetterConversion, WholeStrings)
{
    const std::string koi("\xF0\xD2\0\xC9 ok", 6);
    const std::string win("\xCF\xF0\0\xE8 ok", 6);
    std::string out = "previous contents";
    KOIToWin(koi, &out);
    EXPECT_EQ(out, win);
    WinToKOI(win, &out);
    EXPECT_EQ(out, koi);
    KOIToWin(std::string(), &out);
    EXPECT_EQ(out, "");
}

TEST(ByteEncoding, KnownTexts)
{
    static const struct {
        const char* src;
        int len;
        const char* encoded;
    } cases[] = {
        {"abc", 3, "bgcgdg"}, {"\xE9", 1, "jo"}, {"", 5, ""},
        {"abc", 1, "bgcg"},   {"abc", 0, "bg"},  {"ab", 10, "bgcg"},
    };
    for (const auto& c : cases) {
        char dst[2 * 10 + 3];
        std::memset(dst, '#', sizeof(dst));
        Encode12(dst, c.src, c.len);
        EXPECT_STREQ(dst, c.encoded) << "src '" << c.src << "' len " << c.len;
    }
    static const struct {
        const char* src;
        const char* decoded;
    } decodes[] = {
        {"bgcgdg", "abc"}, {"", ""}, {"aa", ""}, {"jo", "\xE9"},
        {"bgc", "a"}, {"b", ""},  // a lone last letter is ignored
        {"zz", "\xA9"},           // letters beyond 'p' are not checked
    };
    for (const auto& c : decodes) {
        char dst[8];
        std::memset(dst, '#', sizeof(dst));
        Decode21(dst, c.src);
        EXPECT_STREQ(dst, c.decoded) << "src '" << c.src << "'";
    }
}

TEST(ByteEncoding, OddLengthReadsNothingPastTheNul)
{
    // The text sits at the very end of a heap block so that any read past its
    // NUL is caught by AddressSanitizer.
    for (const char* text : {"b", "bgc", "bgcgd"}) {
        const size_t n = std::strlen(text) + 1;
        std::unique_ptr<char[]> src(new char[n]);
        std::memcpy(src.get(), text, n);
        char dst[4];
        Decode21(dst, src.get());
        EXPECT_EQ(std::strlen(dst), (n - 1) / 2) << text;
    }
}

TEST(ByteEncoding, RoundTripOfEveryByte)
{
    for (int b = 1; b < 256; ++b) {
        const char src[2] = {static_cast<char>(b), 0};
        char enc[2 * 1 + 3];
        Encode12(enc, src, 1);
        ASSERT_EQ(std::strlen(enc), 2u) << "byte " << b;
        EXPECT_TRUE(enc[0] >= 'a' && enc[0] <= 'p' && enc[1] >= 'a' && enc[1] <= 'p')
            << "byte " << b << " gave " << enc;
        char dec[2];
        Decode21(dec, enc);
        EXPECT_EQ(static_cast<unsigned char>(dec[0]), b) << "byte " << b;
        EXPECT_EQ(dec[1], 0) << "byte " << b;
    }
    // All non-zero bytes in one text, and the zero byte through its letters.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string enc(2 * all.size() + 3, '#');
    Encode12(&enc[0], all.c_str(), static_cast<int>(all.size()));
    ASSERT_EQ(std::strlen(enc.c_str()), 2 * all.size());
    std::string dec(all.size() + 1, '#');
    Decode21(&dec[0], enc.c_str());
    EXPECT_EQ(std::string(dec.c_str()), all);
    char zero[2] = {'#', '#'};
    Decode21(zero, "aa");
    EXPECT_EQ(zero[0], 0);
}

}  // namespace
