// Scalar programVersion (1.3.6.1.4.1.32473.2.4.0, OCTET STRING): the daemon's version text.
#ifndef KORVELIN_SNMP_FIRMWAREVERSION_H
#define KORVELIN_SNMP_FIRMWAREVERSION_H

#include "snmp_agent_includes.h"

// Keeps the pointer `text` (not a copy: it must stay valid for the process) and registers the
// read-only scalar under the name "programVersion".
void init_firmwareVersion(const char* text);

// Request handler (SNMP thread): answers GET with the text, without its NUL; any other mode is
// logged and answered with genErr (5). Takes no lock.
int handle_firmwareVersion(netsnmp_mib_handler* handler, netsnmp_handler_registration* reginfo,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);

#endif
