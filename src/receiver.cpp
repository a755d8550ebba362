#include "receiver.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "daemon_globals.h"
#include "mutex_lock.h"
#include "packet_parser.h"

int PrepareNet(int* sock, sockaddr_in* addr)
{
    *sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (*sock < 0) {
        fprintf(stderr, "Create socket error: %s", strerror(errno));
        return -1;
    }
    memset(addr, 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_addr.s_addr = htonl(INADDR_ANY);
    addr->sin_port = htons(kPingerPort);
    if (bind(*sock, reinterpret_cast<sockaddr*>(addr), sizeof(*addr)) < 0) {
        fprintf(stderr, "Bind error: %s\n", strerror(errno));
        return -1;
    }
    return 0;
}

int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser)
{
    char buffer[2048];
    while (nonstop.load()) {
        socklen_t length = sizeof(*addr);
        const ssize_t received =
            recvfrom(*sock, buffer, sizeof(buffer), 0,
                     reinterpret_cast<sockaddr*>(addr), &length);
        const MUTEX_LOCK lock(&pingersMutex);
        // A failed receive passes -1, which the parser refuses like any
        // other wrong length; the address then still holds the previous
        // sender and is not looked at.
        parser.Parse(addr->sin_addr.s_addr, buffer, static_cast<int>(received));
    }
    return 0;
}
