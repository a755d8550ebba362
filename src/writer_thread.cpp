#include "writer_thread.h"

#include <unistd.h>

#include "daemon_globals.h"
#include "mutex_lock.h"
#include "process_control.h"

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
    return StartDetachedThread(html_writer_loop, nullptr, "html pthread_create error");
}

void* html_writer_loop(void*)
{
    while (nonstop.load()) {
        writerTickCount = NextCount(writerTickCount);
        if (writerTickCount % 7 == 0) {
            const MUTEX_LOCK lock(&pingersMutex);
            // The page shows the state before this turn's timeout checks.
            htmler.WriteHtml(pingers);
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
    if (alarmCallCount % 5 == 0)
        htmler.WriteHtml(pingers);
    CheckTimeouts();
}
