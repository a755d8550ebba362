// MUTEX_LOCK: holds a POSIX mutex for the lifetime of the object, so that every
// way out of a locked region (return or exception) releases it.
#ifndef KORVELIN_MUTEX_LOCK_H
#define KORVELIN_MUTEX_LOCK_H

#include <pthread.h>

#include <atomic>

class MUTEX_LOCK {
public:
    // Locks `mutex` and unlocks it in the destructor. A null `mutex` locks
    // nothing. The mutex must outlive the object. While the constructor waits
    // for the mutex, OthersWaiting() is true.
    explicit MUTEX_LOCK(pthread_mutex_t* mutex) : mutex_(mutex)
    {
        if (mutex_ != nullptr) {
            waiting_.fetch_add(1, std::memory_order_relaxed);
            pthread_mutex_lock(mutex_);
            waiting_.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    ~MUTEX_LOCK()
    {
        if (mutex_ != nullptr)
            pthread_mutex_unlock(mutex_);
    }
    MUTEX_LOCK(const MUTEX_LOCK&) = delete;
    MUTEX_LOCK& operator=(const MUTEX_LOCK&) = delete;

    // True while some thread waits in a MUTEX_LOCK constructor. A loop that
    // takes the mutex again right after releasing it (the receive loop) asks
    // this between two turns and lets the waiter in first: the mutex itself
    // does not hand over in order, and a thread that re-takes it at once can
    // keep a woken waiter out indefinitely.
    static bool OthersWaiting() { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    pthread_mutex_t* const mutex_;
    static inline std::atomic<int> waiting_{0};
};

#endif  // KORVELIN_MUTEX_LOCK_H
