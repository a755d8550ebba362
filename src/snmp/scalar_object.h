// What the three read-only scalars of the module share: their registration and the answer
// to a request.
#ifndef KORVELIN_SNMP_SCALAR_OBJECT_H
#define KORVELIN_SNMP_SCALAR_OBJECT_H

#include <cstddef>

#include "snmp_agent_includes.h"

// Registers `handler` for the scalar `reg_oid` (instance .0 below it) under `name`, read-only:
// the library itself refuses SET requests. The registration's result is not looked at.
void RegisterReadOnlyScalar(const char* name, Netsnmp_Node_Handler* handler, const oid* reg_oid,
                            size_t reg_oid_len);

// Answers a scalar request: for GET sets the first request's value to `type`, `value`,
// `value_len` and returns 0; any other mode is logged as "unknown mode (<mode>) in
// <handler_name>" at error priority and gives genErr (5).
int AnswerScalar(netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests,
                 u_char type, const void* value, size_t value_len, const char* handler_name);

#endif
