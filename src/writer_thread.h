#ifndef KORVELIN_WRITER_THREAD_H
#define KORVELIN_WRITER_THREAD_H

// Starts html_writer_loop in a new thread with default attributes; the
// thread is detached and its handle is not kept. 0 on success; -1 after
// printing "html pthread_create error" to standard output.
int html_writer_init();

// Thread body (the argument is ignored): while `nonstop` is non-zero, counts
// the turn in writerTickCount and on every 7th turn, with pingersMutex held,
// rewrites the status page and then runs the timeout check PINGER::Update()
// on every pinger in list order; sleeps 100 ms on every turn.
void* html_writer_loop(void*);

// Counts the call in alarmCallCount; on every 5th call rewrites the status
// page; then runs PINGER::Update() on every pinger in list order. Takes
// pingersMutex (recursive, so a caller may already hold it). Bound to no
// signal by the daemon.
void CatchAlarm(int sig);

#endif
