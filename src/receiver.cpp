#include "receiver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "daemon_globals.h"
#include "datagram_backlog.h"
#include "mutex_lock.h"
#include "packet_parser.h"
#include "pinger.h"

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

using Clock = std::chrono::steady_clock;

// Datagrams taken from the socket by one receive call, and the room for each: a
// longer datagram arrives cut to this length (and is then refused for it).
constexpr unsigned kBatch = 64;
constexpr size_t kDatagramRoom = 2048;

// While another lock site holds the mutex (a page write takes milliseconds, a
// slow alarm script seconds), the socket's own buffer fills within about a
// millisecond at a high rate. The loop then keeps taking datagrams into a
// backlog of its own and applies them, oldest first, as soon as it gets the
// mutex; the backlog decides what is dropped (see DATAGRAM_BACKLOG::LIMITS).
constexpr size_t kMaxBacklogBytes = size_t{8} << 20;
constexpr unsigned kMaxWaitingPerSender = 32;

// Once applying datagrams has kept the loop from the socket this long (slow
// alarm scripts), it goes back and empties the socket into the backlog, up to
// kMostBatchesAtOnce receive calls, before the socket's own queue overflows: a
// datagram dropped there is lost whatever its sender, while the backlog drops
// a flooding sender's own.
constexpr auto kLongTurn = std::chrono::milliseconds(5);
constexpr int kMostBatchesAtOnce = 16;

// The longest sleep while waiting for the mutex: mutex releases that do not go
// through MUTEX_LOCK are not signalled, and `nonstop` is looked at after each.
constexpr int kLongestWaitMillis = 100;
// The pause after a receive error that is not an interruption or an empty
// socket: such an error (a socket replaced by another kind of file) usually
// repeats at once, and the loop must not spin on it.
constexpr int kErrorPauseMillis = 50;

// Lets a thread that waits for pingersMutex (the writer's turn, an SNMP request)
// take it before the loop takes it again. The wait is only for that thread to be
// scheduled; it ends after 20 ms in any case, as the thread may be waiting behind
// a third one that holds the mutex.
void LetWaitersIn()
{
    if (!MUTEX_LOCK::OthersWaiting())
        return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(20);
    while (MUTEX_LOCK::OthersWaiting() && Clock::now() < deadline)
        sched_yield();
}

// Set when another thread releases pingersMutex while the loop waits for it.
// Made once and kept open for the rest of the process: a releasing thread may
// still write to it after a receive loop has ended. -1 when it cannot be made
// (the loop then waits for the mutex in short sleeps).
int ReleaseEvent()
{
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

class RECEIVE_LOOP {
public:
    RECEIVE_LOOP(int sock, sockaddr_in* addr, const PACKET_PARSER& parser, Clock::duration maxAge);
    void Run();

private:
    // Takes what the socket holds into the batch, waiting for a first datagram
    // when `block`. The number taken; 0 after an error.
    int Receive(bool block);
    // Applies one datagram when the mutex is free at once; false when it is not.
    bool TryApply(const sockaddr_in& sender, const char* data, int length);
    // Appends batch entries from `first` on to the backlog.
    void Keep(int first, int received);
    // Sleeps until the mutex is released, a datagram arrives (when the backlog
    // has room) or the oldest backlog entry expires, whichever comes first.
    void WaitForMutex();

    const int sock_;
    sockaddr_in* const addr_;
    const PACKET_PARSER& parser_;

    std::vector<char> buffers_;
    sockaddr_in senders_[kBatch];
    iovec pieces_[kBatch];
    mmsghdr messages_[kBatch];
    // When the batch was taken: a datagram's age counts from the moment the
    // loop takes it from the socket. The kernel's arrival stamps
    // (SO_TIMESTAMPNS) would count its time in the socket's queue too, but
    // cost a fifth of the rate at saturation; that queue delays a datagram by
    // at most a few hundred milliseconds, as the loop empties it after every
    // long turn.
    Clock::time_point batchTaken_;

    DATAGRAM_BACKLOG backlog_;
    Clock::time_point lastReceive_;
};

RECEIVE_LOOP::RECEIVE_LOOP(int sock, sockaddr_in* addr, const PACKET_PARSER& parser,
                           Clock::duration maxAge)
    : sock_(sock),
      addr_(addr),
      parser_(parser),
      buffers_(kBatch * kDatagramRoom),
      backlog_({maxAge, kMaxWaitingPerSender, kMaxBacklogBytes})
{
    for (unsigned i = 0; i < kBatch; ++i) {
        pieces_[i].iov_base = &buffers_[i * kDatagramRoom];
        pieces_[i].iov_len = kDatagramRoom;
        messages_[i] = mmsghdr{};
        messages_[i].msg_hdr.msg_iov = &pieces_[i];
        messages_[i].msg_hdr.msg_iovlen = 1;
        messages_[i].msg_hdr.msg_name = &senders_[i];
    }
}

int RECEIVE_LOOP::Receive(bool block)
{
    for (mmsghdr& message : messages_)
        message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    const int received = recvmmsg(sock_, messages_, kBatch, block ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
    if (received < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // A socket in non-blocking mode does not wait in the receive itself.
            if (block) {
                pollfd readable{sock_, POLLIN, 0};
                poll(&readable, 1, kLongestWaitMillis);
            }
        } else if (error != EINTR) {
            poll(nullptr, 0, kErrorPauseMillis);
        }
        return 0;
    }
    batchTaken_ = Clock::now();
    return received;
}

bool RECEIVE_LOOP::TryApply(const sockaddr_in& sender, const char* data, int length)
{
    {
        const MUTEX_LOCK lock(&pingersMutex, std::try_to_lock);
        if (!lock.Held())
            return false;
        *addr_ = sender;
        parser_.Parse(addr_->sin_addr.s_addr, data, length);
    }
    LetWaitersIn();
    return true;
}

void RECEIVE_LOOP::Keep(int first, int received)
{
    for (int i = first; i < received; ++i)
        backlog_.Add(senders_[i], static_cast<const char*>(pieces_[i].iov_base), messages_[i].msg_len, batchTaken_);
}

void RECEIVE_LOOP::WaitForMutex()
{
    const int event = ReleaseEvent();
    if (!MUTEX_LOCK::AwaitRelease(&pingersMutex, event))
        return;
    int timeout = kLongestWaitMillis;
    if (!backlog_.Empty()) {
        const auto untilExpiry = backlog_.OldestExpiry() - Clock::now();
        const auto millis = std::chrono::ceil<std::chrono::milliseconds>(untilExpiry).count();
        timeout = static_cast<int>(std::clamp<decltype(millis)>(millis, 0, kLongestWaitMillis));
    }
    // poll skips a negative descriptor: no release event, or no room for more.
    pollfd fds[2] = {{event, POLLIN, 0}, {backlog_.Full() ? -1 : sock_, POLLIN, 0}};
    poll(fds, 2, timeout);
    MUTEX_LOCK::EndAwait();
    uint64_t releases = 0;
    if (event >= 0)
        [[maybe_unused]] const ssize_t got = read(event, &releases, sizeof releases);
}

void RECEIVE_LOOP::Run()
{
    lastReceive_ = Clock::now();
    while (nonstop.load()) {
        const bool longTurn = Clock::now() - lastReceive_ > kLongTurn;
        for (int batches = 0; batches < kMostBatchesAtOnce && nonstop.load(); ++batches) {
            // Waits for a datagram only when none is left to apply.
            const int received = backlog_.Full() ? 0 : Receive(backlog_.Empty());
            lastReceive_ = received > 0 ? batchTaken_ : Clock::now();
            // In arrival order, each under the mutex on its own, so that the other
            // lock sites get their turn between two datagrams; straight from the
            // batch while nothing older waits and the turn is short, else behind
            // the older ones in the backlog.
            int i = 0;
            for (; i < received && backlog_.Empty() && nonstop.load(); ++i) {
                if (Clock::now() - lastReceive_ > kLongTurn ||
                    !TryApply(senders_[i], static_cast<const char*>(pieces_[i].iov_base),
                              static_cast<int>(messages_[i].msg_len)))
                    break;
            }
            Keep(i, received);
            if (!longTurn || received < static_cast<int>(kBatch))
                break;
        }
        // Part of the backlog, as long as the mutex comes free and the turn is
        // short; then back to the socket, or to sleep until the mutex or a
        // datagram comes.
        bool mutexBusy = false;
        for (unsigned n = 0; n < kBatch && !backlog_.Empty() && nonstop.load(); ++n) {
            const Clock::time_point now = Clock::now();
            if (now - lastReceive_ > kLongTurn)
                break;
            const DATAGRAM_BACKLOG::DATAGRAM* oldest = backlog_.Oldest(now);
            if (oldest == nullptr)
                break;
            if (!TryApply(oldest->sender, oldest->bytes.data(), static_cast<int>(oldest->bytes.size()))) {
                mutexBusy = true;
                break;
            }
            backlog_.PopOldest();
        }
        if (mutexBusy && nonstop.load())
            WaitForMutex();
    }
}

}  // namespace

int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser)
{
    return RecvData(sock, addr, parser, DatagramAgeLimit(PINGER::GetWarningTimeout()));
}

Clock::duration DatagramAgeLimit(long warningTimeout)
{
    return std::chrono::seconds(std::max(warningTimeout, 1L));
}

int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser, Clock::duration maxAge)
{
    RECEIVE_LOOP(*sock, addr, parser, maxAge).Run();
    return 0;
}
