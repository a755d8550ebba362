// KOI8-U / Windows-1251 letter conversion and the byte-to-letters encoding.
#include "common.h"

#include <array>

namespace {

using Table = std::array<unsigned char, 256>;

// KOI8-U orders the Russian letters by their Latin sound (0xC0..0xDF small,
// 0xE0..0xFF capital); Windows-1251 alphabetically (0xC0..0xDF capital,
// 0xE0..0xFF small). Entry i is the alphabet index of KOI8-U letter 0xC0 + i:
// ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч ъ
constexpr unsigned char kKoiAlphabetIndex[32] = {
    30, 0,  1,  22, 4,  5,  20, 3,  21, 8,  9,  10, 11, 12, 13, 14,
    15, 31, 16, 17, 18, 19, 6,  2,  28, 27, 7,  24, 29, 25, 23, 26,
};

// The letters outside the two 32-letter blocks: {KOI8-U, Windows-1251}.
constexpr unsigned char kOtherLetters[10][2] = {
    {0xB3, 0xA8}, {0xA3, 0xB8},  // Ё ё
    {0xB4, 0xAA}, {0xA4, 0xBA},  // Є є
    {0xB6, 0xB2}, {0xA6, 0xB3},  // І і
    {0xB7, 0xAF}, {0xA7, 0xBF},  // Ї ї
    {0xBD, 0xA5}, {0xAD, 0xB4},  // Ґ ґ
};

constexpr Table BuildTable(bool koiToWin)
{
    Table t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b);
    auto set = [&t, koiToWin](int koi, int win) {
        if (koiToWin)
            t[koi] = static_cast<unsigned char>(win);
        else
            t[win] = static_cast<unsigned char>(koi);
    };
    for (int i = 0; i < 32; ++i) {
        set(0xC0 + i, 0xE0 + kKoiAlphabetIndex[i]);  // small letters
        set(0xE0 + i, 0xC0 + kKoiAlphabetIndex[i]);  // capital letters
    }
    for (const auto& pair : kOtherLetters)
        set(pair[0], pair[1]);
    return t;
}

constexpr Table koi2win = BuildTable(true);
constexpr Table win2koi = BuildTable(false);

void ConvertCString(const Table& table, const char* src, char* dst, int len)
{
    for (int i = 0; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(src[i]);
        dst[i] = static_cast<char>(table[b]);
        if (b == 0)
            break;
    }
}

void ConvertString(const Table& table, const std::string& src, std::string* dst)
{
    dst->clear();
    dst->reserve(src.size());
    for (char c : src)
        dst->push_back(static_cast<char>(table[static_cast<unsigned char>(c)]));
}

}  // namespace

void KOIToWin(const char* src, char* dst, int len)
{
    ConvertCString(koi2win, src, dst, len);
}

void WinToKOI(const char* src, char* dst, int len)
{
    ConvertCString(win2koi, src, dst, len);
}

void KOIToWin(const std::string& src, std::string* dst)
{
    ConvertString(koi2win, src, dst);
}

void WinToKOI(const std::string& src, std::string* dst)
{
    ConvertString(win2koi, src, dst);
}

void Encode12(char* dst, const char* src, int len)
{
    int i = 0;
    for (; i <= len; ++i) {
        const unsigned char b = static_cast<unsigned char>(src[i]);
        if (b == 0)
            break;
        dst[2 * i] = static_cast<char>('a' + (b & 15));
        dst[2 * i + 1] = static_cast<char>('a' + (b >> 4));
    }
    // Only the terminator follows the last pair; the zero byte's own pair is
    // not written.
    dst[2 * i] = '\0';
}

void Decode21(char* dst, const char* src)
{
    // The second letter is read only after the first proved not to be the NUL,
    // so a lone last letter is dropped without reading past the terminator.
    while (src[0] != '\0' && src[1] != '\0') {
        const int lo = static_cast<unsigned char>(src[0]) - 'a';
        const int hi = static_cast<unsigned char>(src[1]) - 'a';
        *dst++ = static_cast<char>(static_cast<unsigned char>((lo + 16 * hi) & 0xFF));
        src += 2;
    }
    *dst = '\0';
}
