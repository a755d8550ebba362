// Start-up glue of the SNMP agent module: brings the Net-SNMP agent library up as a master
// agent inside the daemon and serves the module's objects from a thread of its own.
#ifndef KORVELIN_SNMP_KORVELIN_SNMP_H
#define KORVELIN_SNMP_KORVELIN_SNMP_H

#include <pthread.h>

#include <vector>

class PINGER;

// Starts the module: initialises the agent library under the application name "korvelin"
// (logging to standard error), registers the objects (init_vars), opens the master agent's
// transports and starts the SNMP thread. Call once, from the main thread, before any other
// thread that touches `pingers` exists. `pingers` must outlive the SNMP thread and never change
// size or order; `mutex` guards every PINGER in it and is taken by the SNMP thread once per table
// row of a request. A transport that cannot be opened is logged by the library and ignored.
// Returns 0 when the SNMP thread runs; -1 after printing "snmp pthread_create error" when the
// thread could not be started.
int init_korvelin_snmp(const std::vector<PINGER>& pingers, pthread_mutex_t* mutex);

// Registers the three scalars and pingersTable and loads one table row per pinger. Called by
// init_korvelin_snmp after the library is initialised; takes no lock.
void init_vars(const std::vector<PINGER>& pingers);

// Body of the SNMP thread: serves SNMP requests until the daemon's run flag is cleared (read
// between two waits, so the thread may stay blocked in its wait after that). `arg` is the mutex
// given to init_korvelin_snmp. Returns nullptr.
void* snmp_main_loop(void* arg);

// Shuts the agent library down for the application name. Returns 0. The daemon does not call it.
int shutdown_korvelin_snmp();

#endif
