#include "writer_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include "daemon_globals.h"
#include "mutex_lock.h"

namespace {

// Timeout check of every pinger, in list order. The caller holds
// pingersMutex.
void CheckTimeouts()
{
    for (PINGER& pinger : pingers)
        pinger.Update();
}

// The next value of a turn counter. Past INT_MAX (some 6.8 years of writer
// turns) it wraps to INT_MIN instead of overflowing.
int NextCount(int count)
{
    return static_cast<int>(static_cast<unsigned>(count) + 1u);
}

} // namespace

int html_writer_init()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, html_writer_loop, nullptr) != 0) {
        printf("html pthread_create error\n");
        return -1;
    }
    // Nobody joins the writer: detached, its end (once `nonstop` clears,
    // shortly before the process ends) leaves nothing behind.
    pthread_detach(thread);
    return 0;
}

void* html_writer_loop(void*)
{
    while (nonstop.load()) {
        writerTickCount = NextCount(writerTickCount);
        if (writerTickCount % 7 == 0) {
            const MUTEX_LOCK lock(&pingersMutex);
            // Status page: htmler.WriteHtml(pingers) goes here, before the
            // timeout checks, once the page writer exists.
            CheckTimeouts();
        }
        usleep(100000);
    }
    return nullptr;
}

void CatchAlarm(int)
{
    const MUTEX_LOCK lock(&pingersMutex);
    alarmCallCount = NextCount(alarmCallCount);
    if (alarmCallCount % 5 == 0) {
        // Status page: htmler.WriteHtml(pingers) goes here once the page
        // writer exists.
    }
    CheckTimeouts();
}
