#ifndef KORVELIN_DAEMON_GLOBALS_H
#define KORVELIN_DAEMON_GLOBALS_H

#include <pthread.h>

#include <atomic>
#include <vector>

#include "htmler.h"
#include "pinger.h"

// Process-wide objects shared by the receive loop, the writer thread and the
// SNMP thread. They live for the whole process and are never destroyed while
// another thread runs: the process ends through _exit (see process_control.h).

// Every configured pinger, in configuration order. Filled once by main
// before any other thread exists; never resized or reordered afterwards, so
// positions are stable (SNMP row N is position N-1).
extern std::vector<PINGER> pingers;

// Guards every PINGER in `pingers`. Recursive: code that holds it may take
// it again. Initialised by InitPingersMutex(), the first step of main.
extern pthread_mutex_t pingersMutex;

// Run flag: non-zero while the process runs. The receive loop, the writer
// thread and the SNMP thread loop while it is non-zero; only CatchTerm
// clears it.
extern std::atomic<int> nonstop;

// The one status page writer: configured and first used by main before any
// other thread exists, then used with pingersMutex held.
extern HTMLER htmler;

// Turns made by html_writer_loop; touched only by the writer thread.
extern int writerTickCount;

// Calls of CatchAlarm.
extern int alarmCallCount;

// Initialises pingersMutex as a recursive mutex. 0 on success, else the
// pthread error number.
int InitPingersMutex();

#endif
