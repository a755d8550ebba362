// General helpers shared by the daemon and its libraries: IPv4 addresses, dates,
// number and size texts, formatted strings, ASCII tests, KOI8-U/Windows-1251
// letters and a byte-to-letters encoding.
//
// All helpers are free functions in the global namespace. They report failure
// by return value only, throw nothing and write no log.
//
// Static results: inet_ntostr, LogDate and IntToKMG return text that the next
// call (of the same helper, or of inet_ntoa in the same thread for inet_ntostr)
// overwrites; copy it at once. LogDate, printfd, DaysInCurrentMonth and
// IntToKMG must not run in two threads at once.
#ifndef KORVELIN_COMMON_H
#define KORVELIN_COMMON_H

#include <string>
#include <type_traits>

// ---- IPv4 addresses (32-bit values in network byte order) ----

// Dotted-quad text of the low 32 bits of `ip` ("192.168.0.10"). The text lives
// in the C library's inet_ntoa buffer (per thread) and stays valid until the
// next conversion in the same thread.
const char* inet_ntostr(unsigned long ip);

// Reads up to `count` addresses separated by commas, newlines or blanks from
// the first 254 characters of `list` into `addresses`, after setting all
// `count` slots to 0xFFFFFFFF. The list "*" alone gives the any-address 0 in
// the first slot. Returns 0 on success; 22 (EINVAL) for an empty list, a piece
// that is not an address (255.255.255.255 included) or a `count` below 1. On
// failure the slots filled before the bad piece keep their addresses.
int ParseIPString(const char* list, unsigned int* addresses, int count);

// Network mask with the top `bits` bits set, in network byte order; 0 for 0
// bits, all ones for 32 bits or more.
unsigned int CalcMask(unsigned int bits);

// ---- Date and time (local time zone) ----

// Local date and time of `t` as "YYYY-MM-DD hh:mm:ss" (19 characters for years
// 1000 to 9999; longer texts are cut to 19). For a time the C library cannot
// break down, the fixed text "0000-00-00 00:00:00". Returns a static 20-byte
// buffer that the next call overwrites.
const char* LogDate(long t);

// Days of month `month` (0 = January .. 11) of calendar year `year`, with the
// Gregorian leap rule; 33 for a month outside 0 to 11.
int DaysInMonth(int year, int month);

// Days of the current local month.
int DaysInCurrentMonth();

// Parses "hh:mm-hh:mm" (fields as str2x<int> reads them; no range check).
// Returns 0 with all four outputs written, or -1 when a time or field is
// missing (outputs untouched) or a field is not a decimal integer (outputs
// converted before it keep their new values).
int ParseTariffTimeStr(const char* text, int& startHour, int& startMinute,
                       int& endHour, int& endMinute);

// ---- Numbers and texts ----

// Decimal text of an integer or bool written into `out` (its old contents are
// replaced entirely); returns `out`. The most negative value of a signed type
// converts correctly.
template <typename T>
const std::string& x2str(T value, std::string& out)
{
    static_assert(std::is_integral<T>::value, "x2str takes integer or bool values");
    if constexpr (std::is_same<T, bool>::value) {
        out.assign(1, value ? '1' : '0');
        return out;
    } else {
        if (value == 0) {
            out.assign(1, '0');
            return out;
        }
        std::string::size_type digits = 1;
        for (T rest = value / 10; rest != 0; rest /= 10)
            ++digits;
        bool negative = false;
        if constexpr (std::is_signed<T>::value)
            negative = value < 0;
        out.assign(negative ? digits + 1 : digits, '-');
        // Remainders stay negative for a negative value, so the value is
        // never negated (no overflow for the most negative value).
        std::string::size_type pos = out.size();
        while (value != 0) {
            int digit = static_cast<int>(value % 10);
            out[--pos] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
            value /= 10;
        }
        return out;
    }
}

// Value of a decimal integer text: one optional '+' or '-', then one or more
// ASCII digits and nothing else. Returns 0 on success, -1 otherwise (`value`
// is then left unchanged). No range check: the result is the value
// reduced modulo 2^N for an N-bit type (2^32 for int).
template <typename T>
int str2x(const std::string& text, T& value)
{
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value,
                  "str2x takes integer values");
    using U = typename std::make_unsigned<T>::type;
    std::string::size_type pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size())
        return -1;
    // Accumulate in the unsigned type: it wraps instead of overflowing.
    U acc = 0;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c < '0' || c > '9')
            return -1;
        acc = static_cast<U>(acc * 10u + static_cast<U>(c - '0'));
    }
    if (negative)
        acc = static_cast<U>(U(0) - acc);
    value = static_cast<T>(acc);
    return 0;
}

// strtod of the whole text (leading white space allowed). The result is stored
// in `value` in every case. Returns 0 when the conversion consumed the text up
// to its NUL (the empty text gives 0 and 0.0), else 22 (EINVAL).
int strtodouble2(const char* text, double& value);

// printf-style formatting into `*out`, kept to at most 1023 characters.
// Returns the length the complete text would have had (vsnprintf's result).
int strprintf(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes "%18s > hh:mm:ss > " (tag, current local time) and then the formatted
// message, cut to 254 characters, to standard output; no newline is added.
// Returns 0.
int printfd(const char* tag, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Byte count as text: mode 1 "%lld"; mode 2 "%.2f kb" (/1024); mode 3
// "%.2f Mb" (/2^20); any other mode picks Gb, Mb or kb by magnitude (strictly
// beyond +-2^30, then +-2^20). Returns a static buffer that the next call
// overwrites.
const char* IntToKMG(long long value, int mode);

// ASCII tests, no locale: '0'..'9'; 'A'..'Z' and 'a'..'z'.
bool IsDigit(char c);
bool IsAlpha(char c);

// ---- KOI8-U / Windows-1251 letters ----

// Converts the C string `src` into `dst` (room for `len` bytes; may be `src`):
// converts byte by byte, stopping after the NUL or after `len` bytes (then
// without a terminator). Only the 74 Cyrillic letters both code pages share
// move; every other byte keeps its value.
void KOIToWin(const char* src, char* dst, int len);
void WinToKOI(const char* src, char* dst, int len);

// Converts all of `src` (NUL bytes included) into `*dst`. `dst` must not point
// to `src`: it is emptied first.
void KOIToWin(const std::string& src, std::string* dst);
void WinToKOI(const std::string& src, std::string* dst);

// ---- Byte-to-letters encoding ----

// Writes each byte of `src` as two letters 'a'..'p' (low four bits first) and
// a NUL. Stops at the NUL of `src` or after `len` + 1 bytes. `dst` needs room
// for 2 * `len` + 3 bytes.
void Encode12(char* dst, const char* src, int len);

// Reverses Encode12: each pair of letters gives the byte (first - 'a') +
// 16 * (second - 'a') modulo 256; then a NUL. A lone last letter is ignored.
// `dst` needs room for half the length of `src` plus one byte.
void Decode21(char* dst, const char* src);

#endif  // KORVELIN_COMMON_H
