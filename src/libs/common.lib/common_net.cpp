// IPv4 address helpers.
#include "common.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// Gives inet_ntoa's static text, which the next inet_ntoa call overwrites; ip is taken as already
// in network byte order and is not converted.
const char* inet_ntostr(unsigned long ip)
{
    struct in_addr addr;
    addr.s_addr = static_cast<in_addr_t>(ip);
    return inet_ntoa(addr);
}

// Returns 0 or EINVAL. "*" alone sets addresses[0] to 0; otherwise the addresses, split by commas,
// blanks or newlines, fill the slots in order, at most count of them, and unfilled slots stay
// 0xFFFFFFFF.
int ParseIPString(const char* list, unsigned int* addresses, int count)
{
    if (list == nullptr || addresses == nullptr || count < 1)
        return EINVAL;

    char buf[255];
    std::strncpy(buf, list, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';

    for (int i = 0; i < count; ++i)
        addresses[i] = 0xFFFFFFFFu;

    if (std::strcmp(list, "*") == 0) {
        addresses[0] = 0;
        return 0;
    }

    // strtok_r keeps the split state on the stack, so concurrent calls are safe.
    char* save = nullptr;
    int filled = 0;
    for (char* piece = strtok_r(buf, ", \n", &save); piece != nullptr;
         piece = strtok_r(nullptr, ", \n", &save)) {
        in_addr_t addr = inet_addr(piece);
        if (addr == INADDR_NONE)
            return EINVAL;
        addresses[filled++] = addr;
        if (filled == count)
            return 0;
    }
    return filled == 0 ? EINVAL : 0;
}

unsigned int CalcMask(unsigned int bits)
{
    if (bits >= 32)
        return 0xFFFFFFFFu;
    if (bits == 0)
        return 0;
    // E.g. bits 24 shifts to 0xFFFFFF00, which htonl puts into network byte order.
    return htonl(static_cast<uint32_t>(0xFFFFFFFFu << (32 - bits)));
}
