#ifndef KORVELIN_TOOLS_PINGER_DATAGRAM_H
#define KORVELIN_TOOLS_PINGER_DATAGRAM_H

#include <cstdint>
#include <string>
#include <vector>

// Builds the status datagrams a pinger sends, as the daemon decodes them.
namespace pinger_datagram {

constexpr size_t kFormat1Length = 74;
constexpr size_t kFormat2Length = 35;

// Format 1: 74 bytes, byte 0 the inputs byte (bit j = input j), the rest 0.
std::vector<uint8_t> EncodeFormat1(uint8_t inputs);

// Format 2: 35 bytes. The inputs byte is split into byte 0 (low four bits)
// and byte 9 (high four bits), the reading into byte 20 (low) and byte 29
// (high); every other byte is 0. The daemon recombines them as
// byte0 | byte9 << 4 and byte20 | byte29 << 4.
std::vector<uint8_t> EncodeFormat2(uint8_t inputs, uint8_t reading);

// Parses a text of hexadecimal digit pairs (blanks, ':' and '-' between
// pairs allowed) into bytes. False on any other character or an odd digit.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out);

} // namespace pinger_datagram

#endif
