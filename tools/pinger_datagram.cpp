/*
 * Turns input and reading bytes into zero-padded, fixed-length datagrams and parses hexadecimal
 * text into bytes; ParseHex changes its output only when the whole text parses.
 */
#include "pinger_datagram.h"

namespace pinger_datagram {

std::vector<uint8_t> EncodeFormat1(uint8_t inputs)
{
    std::vector<uint8_t> data(kFormat1Length, 0);
    data[0] = inputs;
    return data;
}

std::vector<uint8_t> EncodeFormat2(uint8_t inputs, uint8_t reading)
{
    std::vector<uint8_t> data(kFormat2Length, 0);
    data[0] = inputs & 0x0F;
    // The shift leaves just the high nibble, so inputs 0xA5 gives byte 0 = 0x5 and byte 9 = 0xA.
    data[9] = static_cast<uint8_t>(inputs >> 4);
    data[20] = reading & 0x0F;
    data[29] = static_cast<uint8_t>(reading >> 4);
    return data;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseHex(const std::string& text, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-') {
            // A separator while a pair is half read rejects the text, so "A 5" fails.
            if (high >= 0)
                return false;
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A dangling half pair fails; on every failure path out is left untouched.
    if (high >= 0)
        return false;
    *out = std::move(bytes);
    return true;
}

} // namespace pinger_datagram
