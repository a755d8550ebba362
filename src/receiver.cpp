#include "receiver.h"

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// Datagrams taken from the socket by one receive call, and the room for each: a
// longer datagram arrives cut to this length (and is then refused for it).
constexpr unsigned kBatch = 64;
constexpr size_t kDatagramRoom = 2048;

// Lets a thread that waits for pingersMutex (the writer's turn, an SNMP request)
// take it before the loop takes it again. The wait is only for that thread to be
// scheduled; it ends after 20 ms in any case, as the thread may be waiting behind
// a third one that holds the mutex.
void LetWaitersIn()
{
    if (!MUTEX_LOCK::OthersWaiting())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (MUTEX_LOCK::OthersWaiting() && std::chrono::steady_clock::now() < deadline)
        sched_yield();
}

}  // namespace

int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser)
{
    std::vector<char> buffers(kBatch * kDatagramRoom);
    sockaddr_in senders[kBatch];
    iovec pieces[kBatch];
    mmsghdr messages[kBatch];
    for (unsigned i = 0; i < kBatch; ++i) {
        pieces[i].iov_base = &buffers[i * kDatagramRoom];
        pieces[i].iov_len = kDatagramRoom;
        messages[i] = mmsghdr{};
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &senders[i];
    }
    while (nonstop.load()) {
        for (mmsghdr& message : messages)
            message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        // Waits for one datagram, then takes whatever else is queued already.
        // A failed receive applies nothing, as the parser refuses the length -1
        // it used to be given.
        const int received = recvmmsg(*sock, messages, kBatch, MSG_WAITFORONE, nullptr);
        // In arrival order, each under the mutex on its own, so that the other
        // lock sites get their turn between two datagrams.
        for (int i = 0; i < received && nonstop.load(); ++i) {
            *addr = senders[i];
            {
                const MUTEX_LOCK lock(&pingersMutex);
                parser.Parse(addr->sin_addr.s_addr, static_cast<const char*>(pieces[i].iov_base),
                             static_cast<int>(messages[i].msg_len));
            }
            LetWaitersIn();
        }
    }
    return 0;
}
