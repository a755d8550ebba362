// Scalar uptimeSeconds (1.3.6.1.4.1.32473.2.3.0, Integer32): seconds since the module started.
#ifndef KORVELIN_SNMP_UPTIMESECONDS_H
#define KORVELIN_SNMP_UPTIMESECONDS_H

#include "snmp_agent_includes.h"

class PINGER_CLOCK;

// Starts the count (uptimeSeconds_start) and registers the read-only scalar.
void init_uptimeSeconds(const PINGER_CLOCK* clock);

// Takes `clock`'s monotonic time now as the start and keeps `clock` for the later readings;
// the clock must stay valid for as long as the value is read.
void uptimeSeconds_start(const PINGER_CLOCK* clock);

// Whole seconds elapsed on the kept clock's monotonic time since the start, clamped to the
// Integer32 range: setting the wall clock changes nothing. Only after uptimeSeconds_start.
int uptimeSeconds_now();

// Request handler (SNMP thread): answers GET with uptimeSeconds_now(); any other mode is logged
// and answered with genErr (5). Takes no lock.
int handle_uptimeSeconds(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);

// The value served for a difference of `seconds`: the difference clamped to the Integer32 range.
int uptimeSeconds_value(long long seconds);

#endif
