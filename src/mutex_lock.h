// MUTEX_LOCK: holds a POSIX mutex for the lifetime of the object, so that every
// way out of a locked region (return or exception) releases it.
#ifndef KORVELIN_MUTEX_LOCK_H
#define KORVELIN_MUTEX_LOCK_H

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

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
    // Locks `mutex` only when it is free now; Held() tells whether it did.
    MUTEX_LOCK(pthread_mutex_t* mutex, std::try_to_lock_t)
        : mutex_(mutex), held_(mutex != nullptr && pthread_mutex_trylock(mutex) == 0)
    {
    }
    ~MUTEX_LOCK()
    {
        if (!held_)
            return;
        pthread_mutex_unlock(mutex_);
        // A read-modify-write (that changes nothing), not a plain load: either it
        // comes after the waiter's registration and reads its descriptor, or it
        // comes before, and then the registration reads from it, so that the
        // unlock happens before the waiter's try, which finds the mutex free. No
        // release goes unnoticed.
        const int fd = releaseFd_.fetch_add(0, std::memory_order_acq_rel);
        if (fd >= 0) {
            const uint64_t one = 1;
            // A full counter (never reached) already wakes the waiter.
            [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
        }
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

    // For the one thread that waits for a mutex together with descriptors of its
    // own in a single poll (the receive loop: its socket and the mutex). Registers
    // `eventFd`, an eventfd that must stay open for the rest of the process, so
    // that every MUTEX_LOCK that releases a mutex from now on adds 1 to it; then
    // tries `mutex`. True when another thread holds `mutex`: the caller may wait
    // for `eventFd` to become readable, then calls EndAwait (and empties the
    // eventfd). False when `mutex` was free: nothing stays registered.
    // Releases by code that unlocks without a MUTEX_LOCK are not signalled:
    // the caller's wait needs a time limit.
    static bool AwaitRelease(pthread_mutex_t* mutex, int eventFd)
    {
        releaseFd_.exchange(eventFd, std::memory_order_acq_rel);
        if (pthread_mutex_trylock(mutex) != 0)
            return true;
        pthread_mutex_unlock(mutex);
        EndAwait();
        return false;
    }
    static void EndAwait() { releaseFd_.store(-1, std::memory_order_relaxed); }

private:
    pthread_mutex_t* const mutex_;
    bool held_;
    static inline std::atomic<int> waiting_{0};
    static inline std::atomic<int> releaseFd_{-1};
};

#endif  // KORVELIN_MUTEX_LOCK_H
