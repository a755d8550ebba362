// Scalar uptimeSeconds (1.3.6.1.4.1.32473.2.3.0, Integer32): seconds since the module started.
#ifndef KORVELIN_SNMP_UPTIMESECONDS_H
#define KORVELIN_SNMP_UPTIMESECONDS_H

#include <ctime>

#include "snmp_agent_includes.h"

// Keeps a copy of `*start` (the module's start time) and registers the read-only scalar.
void init_uptimeSeconds(const time_t* start);

// Request handler (SNMP thread): answers GET with the wall-clock seconds since the start time,
// clamped to the Integer32 range (negative when the clock was set back before the start); any
// other mode is logged and answered with genErr (5). Takes no lock.
int handle_uptimeSeconds(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);

// The value served for a difference of `seconds`: the difference clamped to the Integer32 range.
int uptimeSeconds_value(long long seconds);

#endif
