// MUTEX_LOCK: holds a POSIX mutex for the lifetime of the object, so that every
// way out of a locked region (return or exception) releases it.
#ifndef KORVELIN_MUTEX_LOCK_H
#define KORVELIN_MUTEX_LOCK_H

#include <pthread.h>

#include <atomic>
#include <ctime>

class MUTEX_LOCK {
public:
    // Locks `mutex` and unlocks it in the destructor. A null `mutex` locks
    // nothing. The mutex must outlive the object. While the constructor waits
    // for the mutex, OthersWaiting() is true.
    explicit MUTEX_LOCK(pthread_mutex_t* mutex) : mutex_(mutex), held_(mutex != nullptr)
    {
        if (mutex_ != nullptr) {
            waiting_.fetch_add(1, std::memory_order_relaxed);
            pthread_mutex_lock(mutex_);
            waiting_.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    // Locks `mutex` only when it is free or comes free within `waitMicros`
    // microseconds; Held() tells whether it did. This wait does not count for
    // OthersWaiting().
    MUTEX_LOCK(pthread_mutex_t* mutex, long waitMicros) : mutex_(mutex), held_(false)
    {
        if (mutex_ == nullptr)
            return;
        if (pthread_mutex_trylock(mutex_) == 0) {
            held_ = true;
            return;
        }
        // The deadline is on the wall clock, as the call wants it; a step of that
        // clock only makes this one short wait longer or shorter.
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        const long nanos = deadline.tv_nsec + waitMicros * 1000;
        deadline.tv_sec += nanos / 1000000000;
        deadline.tv_nsec = nanos % 1000000000;
        held_ = pthread_mutex_timedlock(mutex_, &deadline) == 0;
    }
    ~MUTEX_LOCK()
    {
        if (held_)
            pthread_mutex_unlock(mutex_);
    }
    MUTEX_LOCK(const MUTEX_LOCK&) = delete;
    MUTEX_LOCK& operator=(const MUTEX_LOCK&) = delete;

    bool Held() const { return held_; }

    // True while some thread waits in the first MUTEX_LOCK constructor. A loop that
    // takes the mutex again right after releasing it (the receive loop) asks
    // this between two turns and lets the waiter in first: the mutex itself
    // does not hand over in order, and a thread that re-takes it at once can
    // keep a woken waiter out indefinitely.
    static bool OthersWaiting() { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    pthread_mutex_t* const mutex_;
    bool held_;
    static inline std::atomic<int> waiting_{0};
};

#endif  // KORVELIN_MUTEX_LOCK_H
