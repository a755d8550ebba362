#include "receiver.h"

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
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

// While another lock site holds the mutex (a page write takes milliseconds), the
// socket's own buffer fills within about a millisecond at a high rate. The loop
// then keeps taking datagrams into a backlog of its own, up to these many bytes
// (each counted with its sender and bookkeeping), and applies them, oldest
// first, as soon as it gets the mutex.
constexpr size_t kMaxBacklogBytes = size_t{8} << 20;
constexpr size_t kPendingOverhead = 64;
// How long one attempt waits for the mutex before the loop empties the socket again.
constexpr long kLockWaitMicros = 200;

struct PENDING_DATAGRAM {
    sockaddr_in sender;
    std::string bytes;
};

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

// Applies one datagram under the mutex when the mutex comes free within
// kLockWaitMicros; false when it did not (nothing was applied). The sender's
// address goes into *addr first.
bool TryApply(const PACKET_PARSER& parser, sockaddr_in* addr, const sockaddr_in& sender,
              const char* data, int length)
{
    {
        const MUTEX_LOCK lock(&pingersMutex, kLockWaitMicros);
        if (!lock.Held())
            return false;
        *addr = sender;
        parser.Parse(addr->sin_addr.s_addr, data, length);
    }
    LetWaitersIn();
    return true;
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
    std::deque<PENDING_DATAGRAM> backlog;
    size_t backlogBytes = 0;
    while (nonstop.load()) {
        // Waits for a datagram only when none is left to apply. A failed receive
        // applies nothing, as the parser refuses the length -1 it used to be given.
        int received = 0;
        if (backlogBytes < kMaxBacklogBytes) {
            for (mmsghdr& message : messages)
                message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            received = recvmmsg(*sock, messages, kBatch, backlog.empty() ? MSG_WAITFORONE : MSG_DONTWAIT,
                                nullptr);
        }
        // In arrival order, each under the mutex on its own, so that the other
        // lock sites get their turn between two datagrams; behind older ones
        // still waiting in the backlog.
        for (int i = 0; i < received && nonstop.load(); ++i) {
            const char* data = static_cast<const char*>(pieces[i].iov_base);
            const int length = static_cast<int>(messages[i].msg_len);
            if (backlog.empty() && TryApply(parser, addr, senders[i], data, length))
                continue;
            backlog.push_back(PENDING_DATAGRAM{senders[i], std::string(data, static_cast<size_t>(length))});
            backlogBytes += static_cast<size_t>(length) + kPendingOverhead;
        }
        // A batch of the backlog, as long as the mutex comes free; then back to
        // the socket.
        for (unsigned n = 0; n < kBatch && !backlog.empty() && nonstop.load(); ++n) {
            const PENDING_DATAGRAM& oldest = backlog.front();
            if (!TryApply(parser, addr, oldest.sender, oldest.bytes.data(),
                          static_cast<int>(oldest.bytes.size())))
                break;
            backlogBytes -= oldest.bytes.size() + kPendingOverhead;
            backlog.pop_front();
        }
    }
    return 0;
}
