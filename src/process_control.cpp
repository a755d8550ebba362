#include "process_control.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "daemon_globals.h"

namespace {

constexpr useconds_t kPollInterval = 10000;   // 10 ms
constexpr useconds_t kGraceAfterStop = 100000; // one writer turn

void* WatchForShutdown(void*)
{
    while (nonstop.load())
        usleep(kPollInterval);
    usleep(kGraceAfterStop);
    fflush(stdout);
    // _exit, not exit: the receive loop, the writer and the SNMP thread may
    // still be inside `pingers` or a running alarm script, so the shared
    // objects must not be destroyed under them.
    _exit(0);
}

} // namespace

void OpenClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor: this one, as those below it
        // are open by now. Without /dev/null there is nothing better to put there.
        if (open("/dev/null", O_RDWR) < 0)
            return;
    }
}

void CatchTerm(int)
{
    nonstop.store(0);
}

void InstallTermHandlers()
{
    signal(SIGTERM, CatchTerm);
    signal(SIGINT, CatchTerm);
}

int DetachFromTerminal()
{
    // Anything still buffered would otherwise be written by both processes.
    fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        printf("Fork error!\n");
        return -1;
    }
    if (pid > 0)
        exit(0);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDERR_FILENO);
        if (devNull != STDERR_FILENO)
            close(devNull);
    }
    setsid();
    return 0;
}

int StartDetachedThread(void* (*body)(void*), void* arg, const char* failure)
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, body, arg) != 0) {
        printf("%s\n", failure);
        return -1;
    }
    // Nobody joins the daemon's threads: detached, a thread that ends once
    // `nonstop` clears, shortly before the process ends, leaves nothing behind.
    pthread_detach(thread);
    return 0;
}

int StartShutdownWatcher()
{
    return StartDetachedThread(WatchForShutdown, nullptr, "shutdown pthread_create error");
}

void WaitForShutdown()
{
    for (;;)
        pause();
}
