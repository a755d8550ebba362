// DATAGRAM_BACKLOG: the datagrams the receive loop has taken from the socket but
// could not apply yet (another thread held pingersMutex, or the loop's turn ran
// long), oldest first. It is the one place that decides which of them are
// dropped; everything else it keeps is applied, in arrival order, however late.
//
// Not thread-safe: the receive loop alone uses it.
#ifndef KORVELIN_DATAGRAM_BACKLOG_H
#define KORVELIN_DATAGRAM_BACKLOG_H

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

class DATAGRAM_BACKLOG {
public:
    using Clock = std::chrono::steady_clock;

    struct LIMITS {
        // A datagram that has waited longer than this is dropped when its turn
        // comes: it is older news than the operator accepts.
        Clock::duration maxAge;
        // Datagrams one sender may have waiting. One more drops that sender's
        // oldest, wherever it stands: a sender that floods the port loses its own
        // datagrams, and the others' are not crowded out.
        unsigned maxPerSender;
        // Memory the backlog may take, each datagram counted with its sender and
        // bookkeeping. Once reached, Full() is true and the loop leaves datagrams
        // in the socket.
        size_t maxBytes;
    };

    struct DATAGRAM {
        sockaddr_in sender;
        // When the loop took it from the socket: its age counts from here.
        Clock::time_point taken;
        std::string bytes;
    };

    explicit DATAGRAM_BACKLOG(const LIMITS& limits) : limits_(limits) {}

    bool Empty() const { return entries_.empty(); }
    bool Full() const { return bytes_ >= limits_.maxBytes; }

    // Keeps a datagram behind the others (`taken` no earlier than theirs); its
    // sender's oldest goes when the sender now has more than maxPerSender.
    void Add(const sockaddr_in& sender, const char* data, size_t length, Clock::time_point taken);

    // The oldest datagram still to be applied at `now`, after dropping those
    // that have waited longer than maxAge; nullptr when none is left. Valid
    // until the next call that changes the backlog.
    const DATAGRAM* Oldest(Clock::time_point now);

    // Removes the oldest datagram (the caller has applied it). Not when Empty().
    void PopOldest();

    // When the oldest datagram's wait runs past maxAge. Not when Empty().
    Clock::time_point OldestExpiry() const { return entries_.front().datagram.taken + limits_.maxAge; }

private:
    // A datagram and, for its sender's chain, the sequence number of that
    // sender's next one. A datagram dropped from the middle stays as an empty
    // entry until it reaches the front; the front entry is never a dropped one.
    struct ENTRY {
        DATAGRAM datagram;
        uint64_t nextSameSender;
        bool dropped;
    };
    // A sender's waiting datagrams, as a chain through the entries.
    struct SENDER {
        unsigned waiting;
        uint64_t oldest;
        uint64_t newest;
    };

    ENTRY& At(uint64_t seq) { return entries_[seq - frontSeq_]; }
    void DropOldestOf(SENDER& sender);
    // Removes the front entry, and the dropped entries behind it.
    void PopFront();

    const LIMITS limits_;
    std::deque<ENTRY> entries_;
    // Sequence number of entries_.front(); each entry's is one more than the one before.
    uint64_t frontSeq_ = 0;
    size_t bytes_ = 0;
    std::unordered_map<in_addr_t, SENDER> senders_;
};

#endif  // KORVELIN_DATAGRAM_BACKLOG_H
