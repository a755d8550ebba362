// Scalar numberOfPingers (1.3.6.1.4.1.32473.2.2.0, Integer32): the number of pingers at start-up.
#ifndef KORVELIN_SNMP_NUMBEROFPINGERS_H
#define KORVELIN_SNMP_NUMBEROFPINGERS_H

#include "snmp_agent_includes.h"

// Keeps `count` and registers the read-only scalar. Call once at start-up.
void init_numberOfPingers(int count);

// Request handler (SNMP thread): answers GET with the kept count; any other mode is logged and
// answered with genErr (5). Takes no lock.
int handle_numberOfPingers(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);

#endif
