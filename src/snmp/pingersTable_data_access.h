// pingersTable rows: creating them from the pinger list, and the container hooks.
#ifndef KORVELIN_SNMP_PINGERSTABLE_DATA_ACCESS_H
#define KORVELIN_SNMP_PINGERSTABLE_DATA_ACCESS_H

#include <vector>

#include "pingersTable.h"

class PINGER;

// The daemon's pinger list, set by pingersTable_container_load before the SNMP thread exists;
// row N reads position N-1.
extern const std::vector<PINGER>* snmp_pingers;

// Prepares the table's user context; nothing to do. Returns 0.
int pingersTable_init_data(netsnmp_data_list* user_context);

// Leaves the container to the interface: sets *container_ptr_ptr to null so that the library's
// default table container is used. A null argument is logged.
void pingersTable_container_init(netsnmp_container** container_ptr_ptr);

// Nothing to release (the interface frees the rows); a null container is logged.
void pingersTable_container_shutdown(netsnmp_container* container);
void pingersTable_container_free(netsnmp_container* container);

// Creates one row per pinger, row N for position N-1, and inserts it into `container`; keeps the
// address of `pingers` in snmp_pingers for the live columns. Copies the ip, address and
// description columns now (texts cut to 255 bytes). Start-up only, before the SNMP thread runs.
// Returns 0, or 13 (resourceUnavailable) when a row could not be allocated; the rows inserted
// before stay. A pinger whose index cannot be set gets no row.
int pingersTable_container_load(netsnmp_container* container, const std::vector<PINGER>& pingers);

// Called before a row is read; nothing to prepare. Returns 0.
int pingersTable_row_prep(pingersTable_rowreq_ctx_s* rowreq_ctx);

#endif
