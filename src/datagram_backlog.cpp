#include "datagram_backlog.h"

#include <iterator>

namespace {

// What a datagram costs beyond its bytes: its sender, time and chain link, and
// the deque's share. A dropped entry still costs this much until it leaves.
constexpr size_t kEntryOverhead = 64;

}  // namespace

void DATAGRAM_BACKLOG::Add(const sockaddr_in& sender, const char* data, size_t length, Clock::time_point taken)
{
    const uint64_t seq = frontSeq_ + entries_.size();
    entries_.push_back(ENTRY{DATAGRAM{sender, taken, std::string(data, length)}, 0, false});
    bytes_ += length + kEntryOverhead;

    SENDER& from = senders_[sender.sin_addr.s_addr];
    if (from.waiting == 0)
        from.oldest = seq;
    else
        At(from.newest).nextSameSender = seq;
    from.newest = seq;
    if (++from.waiting > limits_.maxPerSender)
        DropOldestOf(from);

    // Senders stay known (with nothing waiting) until the backlog runs empty,
    // which saves an allocation per datagram under a steady flood; a flood from
    // ever new addresses could keep it from running empty, so they are
    // forgotten once they far outnumber the entries.
    if (senders_.size() > 2 * entries_.size() + 4096) {
        for (auto it = senders_.begin(); it != senders_.end();)
            it = it->second.waiting == 0 ? senders_.erase(it) : std::next(it);
    }
}

const DATAGRAM_BACKLOG::DATAGRAM* DATAGRAM_BACKLOG::Oldest(Clock::time_point now)
{
    while (!entries_.empty() && now - entries_.front().datagram.taken > limits_.maxAge)
        PopOldest();
    return entries_.empty() ? nullptr : &entries_.front().datagram;
}

void DATAGRAM_BACKLOG::PopOldest()
{
    // The front entry is its sender's oldest: the chains keep arrival order.
    SENDER& from = senders_.find(entries_.front().datagram.sender.sin_addr.s_addr)->second;
    from.oldest = entries_.front().nextSameSender;
    --from.waiting;
    bytes_ -= entries_.front().datagram.bytes.size();
    PopFront();
}

void DATAGRAM_BACKLOG::DropOldestOf(SENDER& sender)
{
    const uint64_t seq = sender.oldest;
    ENTRY& oldest = At(seq);
    sender.oldest = oldest.nextSameSender;
    --sender.waiting;
    bytes_ -= oldest.datagram.bytes.size();
    if (seq == frontSeq_) {
        PopFront();
        return;
    }
    oldest.dropped = true;
    std::string().swap(oldest.datagram.bytes);
}

void DATAGRAM_BACKLOG::PopFront()
{
    do {
        entries_.pop_front();
        bytes_ -= kEntryOverhead;
        ++frontSeq_;
    } while (!entries_.empty() && entries_.front().dropped);
    if (entries_.empty())
        senders_.clear();
}
