#ifndef KORVELIN_PROCESS_CONTROL_H
#define KORVELIN_PROCESS_CONTROL_H

// Signal handling, detaching and the end of the process.
//
// Shutdown: CatchTerm only clears `nonstop`. A watcher thread started by
// StartShutdownWatcher polls the flag every 10 ms; once it is clear it lets
// one writer turn (100 ms) pass, flushes standard output and ends the process
// with _exit(0): about 100-110 ms after the signal, whatever the other
// threads are doing (a receive that never returns, an alarm script still
// running), and without running the destructors of `pingers` or the other
// shared objects those threads may still be using.

// Opens "/dev/null" on each of descriptors 0, 1 and 2 that is closed (a
// program started with `2>&-` or `<&-`), so that nothing the process opens
// later, the UDP socket above all, becomes its standard input, output or error,
// or that of the alarm scripts, which inherit them. Call it first in main.
void OpenClosedStandardDescriptors();

// SIGTERM and SIGINT handler: an atomic store of 0 into `nonstop`, nothing
// else.
void CatchTerm(int sig);

// Installs CatchTerm for SIGTERM and then for SIGINT.
void InstallTermHandlers();

// Daemon build only. fork(): on failure prints "Fork error!" and a line feed
// to standard output and returns -1; the parent process ends here with
// status 0; the child points descriptor 2 at "/dev/null", calls setsid() and
// returns 0. Standard input, standard output and the working directory stay
// as they were. Call it while the process has only one thread.
int DetachFromTerminal();

// Starts body(arg) in a new thread with default attributes and detaches it;
// its handle is not kept. 0 on success; -1 after printing `failure` and a line
// feed to standard output.
int StartDetachedThread(void* (*body)(void*), void* arg, const char* failure);

// Starts the watcher thread described above. 0 on success; -1 after
// printing "shutdown pthread_create error" to standard output. Without the
// watcher a signal could not end the process, so main treats -1 as a
// start-up failure.
int StartShutdownWatcher();

// Blocks the calling thread until the watcher ends the process. main calls it
// when the receive loop returns, so that main never returns (and never runs
// global destructors) while other threads run.
[[noreturn]] void WaitForShutdown();

#endif
