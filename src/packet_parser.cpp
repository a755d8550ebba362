#include "packet_parser.h"

#include "common.h"

PACKET_PARSER::PACKET_PARSER(std::vector<PINGER>* pingers)
    : keyParams(), searchKey(keyParams, 1), pingerList(pingers)
{
}

PACKET_PARSER::~PACKET_PARSER() = default;

int PACKET_PARSER::Parse(unsigned int srcIp, const char* data, int length) const
{
    if (data == nullptr)
        return -1;
    if (length == kFormat1Length) {
        ProcessPinger_v1(srcIp, data, length);
        return 0;
    }
    if (length == kFormat2Length) {
        ProcessPinger_v2(srcIp, data, length);
        return 0;
    }
    return -1;
}

PINGER* PACKET_PARSER::FindPinger(unsigned int srcIp) const
{
    searchKey.SetIP(srcIp);
    if (pingerList != nullptr) {
        if (indexedData != pingerList->data() || indexedSize != pingerList->size())
            IndexPingers();
        const auto it = senderIndex.find(srcIp);
        if (it != senderIndex.end()) {
            PINGER& pinger = (*pingerList)[it->second];
            if (pinger == searchKey)
                return &pinger;
        }
    }
    strError = std::string("Pinger with IP '") + inet_ntostr(srcIp) + "' not found";
    return nullptr;
}

void PACKET_PARSER::IndexPingers() const
{
    senderIndex.clear();
    senderIndex.reserve(pingerList->size());
    // emplace keeps the first position of an address: the first pinger in
    // configuration order receives the datagrams of every pinger sharing it.
    for (size_t i = 0; i < pingerList->size(); ++i)
        senderIndex.emplace((*pingerList)[i].GetIP(), i);
    indexedData = pingerList->data();
    indexedSize = pingerList->size();
}

int PACKET_PARSER::ProcessPinger_v1(unsigned int srcIp, const char* data, int /*length*/) const
{
    PINGER* pinger = FindPinger(srcIp);
    if (pinger == nullptr)
        return -1;
    pinger->Update(data[0], kFormat1Reading, 1);
    return 0;
}

int PACKET_PARSER::ProcessPinger_v2(unsigned int srcIp, const char* data, int /*length*/) const
{
    PINGER* pinger = FindPinger(srcIp);
    if (pinger == nullptr)
        return -1;
    // The halves are OR-ed as they stand: high bits of the low byte take part, and
    // the top nibble of the high byte falls off.
    const auto byte = [data](int i) { return static_cast<unsigned int>(static_cast<uint8_t>(data[i])); };
    const unsigned int inputs = (byte(0) | (byte(9) << 4)) & 0xFFu;
    const unsigned int reading = (byte(20) | (byte(29) << 4)) & 0xFFu;
    pinger->Update(static_cast<char>(inputs), static_cast<int>(reading), 2);
    return 0;
}

bool PACKET_PARSER::GetBit(int n) const
{
    if (n < 0 || n > 7)
        return false;
    return ((dx >> n) & 1) != 0;
}

int PACKET_PARSER::GetACP() const { return acp; }

const std::string& PACKET_PARSER::GetStrError() const { return strError; }
