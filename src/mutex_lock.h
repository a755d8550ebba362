// MUTEX_LOCK: holds a POSIX mutex for the lifetime of the object, so that every
// way out of a locked region (return or exception) releases it.
#ifndef KORVELIN_MUTEX_LOCK_H
#define KORVELIN_MUTEX_LOCK_H

#include <pthread.h>

class MUTEX_LOCK {
public:
    // Locks `mutex` and unlocks it in the destructor. A null `mutex` locks
    // nothing. The mutex must outlive the object.
    explicit MUTEX_LOCK(pthread_mutex_t* mutex) : mutex_(mutex)
    {
        if (mutex_ != nullptr)
            pthread_mutex_lock(mutex_);
    }
    ~MUTEX_LOCK()
    {
        if (mutex_ != nullptr)
            pthread_mutex_unlock(mutex_);
    }
    MUTEX_LOCK(const MUTEX_LOCK&) = delete;
    MUTEX_LOCK& operator=(const MUTEX_LOCK&) = delete;

private:
    pthread_mutex_t* const mutex_;
};

#endif  // KORVELIN_MUTEX_LOCK_H
