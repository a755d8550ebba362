/*
 * Defines the process-wide shared objects, and sets up pingersMutex as recursive so that a thread
 * holding it can lock it again.
 */
#include "daemon_globals.h"

std::vector<PINGER> pingers;
pthread_mutex_t pingersMutex;
std::atomic<int> nonstop{1};
HTMLER htmler;
int writerTickCount = 0;
int alarmCallCount = 0;

int InitPingersMutex()
{
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0)
        return rc;
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0)
        rc = pthread_mutex_init(&pingersMutex, &attr);
    // Destroying the attribute object does not affect a mutex already initialised from it, so this
    // runs whether settype and init succeeded or not.
    pthread_mutexattr_destroy(&attr);
    return rc;
}
