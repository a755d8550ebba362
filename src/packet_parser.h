// Recognises a status datagram by its length, finds the configured pinger that sent
// it by its source address and applies it to that pinger (PINGER::Update).
//
// Format 1: exactly 74 bytes; byte 0 is the inputs byte, there is no reading (36 is
// used). Format 2: exactly 35 bytes; inputs = byte 0 | byte 9 << 4, reading =
// byte 20 | byte 29 << 4, each cut to 8 bits. Every other length is ignored.
//
// Parse changes the pinger it finds: call it with pingersMutex held. One parser is
// used by one thread only (it keeps a scratch pinger, an error text and its index).
//
// The sender is found through an index from address to the position of the first
// pinger with that address, built at the first search after the list was filled
// (and again whenever the list has changed size or moved). The addresses of the
// listed pingers must not change while the parser is used, as in the daemon, where
// the list is filled before the first datagram and never changed afterwards.
#ifndef KORVELIN_PACKET_PARSER_H
#define KORVELIN_PACKET_PARSER_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pinger.h"
#include "pinger_params.h"

class PACKET_PARSER {
public:
    static constexpr int kFormat1Length = 74;
    static constexpr int kFormat2Length = 35;
    // The reading passed for format 1, which carries none.
    static constexpr int kFormat1Reading = 36;

    // `pingers` is not owned and must outlive the parser. Constructing the parser
    // constructs a PINGER, which resets PINGER's static timeouts to 30 and 60.
    explicit PACKET_PARSER(std::vector<PINGER>* pingers);
    virtual ~PACKET_PARSER();

    // `srcIp`: sender address in network byte order; `data`/`length`: the received
    // bytes (length -1 after a failed receive). Returns -1 when the length is neither
    // 74 nor 35 (nothing happens), else 0, also when no pinger has the address.
    int Parse(unsigned int srcIp, const char* data, int length) const;
    // Apply a datagram of format 1 / 2 to the pinger with address `srcIp`. 0, or -1
    // when no pinger has the address (GetStrError then says which).
    int ProcessPinger_v1(unsigned int srcIp, const char* data, int length) const;
    int ProcessPinger_v2(unsigned int srcIp, const char* data, int length) const;

    // Bit n (0..7, else false) of the parser's own inputs byte, which stays 0.
    bool GetBit(int n) const;
    // The parser's own reading, which stays 0.
    int GetACP() const;
    // Text of the last failure.
    const std::string& GetStrError() const;

private:
    // The pinger whose address is `srcIp` (first in list order), or nullptr.
    PINGER* FindPinger(unsigned int srcIp) const;
    // Rebuilds senderIndex from the list.
    void IndexPingers() const;

    uint8_t dx = 0;
    int acp = 0;
    PingerParams keyParams;
    mutable PINGER searchKey;
    std::vector<PINGER>* pingerList;
    mutable std::string strError;
    // Address (network byte order) to the position of the first pinger with it, and
    // the list's storage and size when it was built.
    mutable std::unordered_map<uint32_t, size_t> senderIndex;
    mutable const PINGER* indexedData = nullptr;
    mutable size_t indexedSize = 0;
};

#endif  // KORVELIN_PACKET_PARSER_H
