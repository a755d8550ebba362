// The Net-SNMP agent headers, in the order the library needs them.
#ifndef KORVELIN_SNMP_SNMP_AGENT_INCLUDES_H
#define KORVELIN_SNMP_SNMP_AGENT_INCLUDES_H

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#endif
