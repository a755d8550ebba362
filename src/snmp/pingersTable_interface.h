// pingersTable: the library-facing half. Registers the table as a baby-steps table (access
// multiplexer under a row-merge and a container-table handler), keeps its container and user
// context, converts row indexes and runs the read request steps.
//
// All of it runs either at start-up in the main thread (registration, row allocation) or in the
// SNMP thread (request steps). Only the GET step takes snmp_pingers_mutex: once per row of a
// request, from before the row's first column is read until after its last.
#ifndef KORVELIN_SNMP_PINGERSTABLE_INTERFACE_H
#define KORVELIN_SNMP_PINGERSTABLE_INTERFACE_H

#include <pthread.h>

#include "pingersTable.h"

// The mutex that guards every PINGER (pingersMutex), set by init_korvelin_snmp before the SNMP
// thread exists. The GET step holds it for one row at a time; null: no locking (tests).
extern pthread_mutex_t* snmp_pingers_mutex;

// The registration proper. On failure it logs and leaves the table unregistered (and without a
// container when that could not be created).
void _pingersTable_initialize_interface(netsnmp_data_list* user_context);
void _pingersTable_shutdown_interface();

// The row container: null before registration or when it could not be created.
netsnmp_container* pingersTable_container_get();
// The table's user context; _set replaces it and returns the previous one.
netsnmp_data_list* pingersTable_registration_get();
netsnmp_data_list* pingersTable_registration_set(netsnmp_data_list* user_context);
// The number of rows in the container (0 without a container).
int pingersTable_container_size();
// Replaces the valid-columns list of the table information (not used by the daemon).
void pingersTable_valid_columns_set(netsnmp_column_info* vc);

// Index record to index OID, within the room oid_idx->len states; oid_idx->len then states the
// built length. Returns 0 or the library's error (logged).
int pingersTable_index_to_oid(netsnmp_index* oid_idx, pingersTable_mib_index_s* mib_idx);
// Index OID to index record. Returns 0 or the library's error.
int pingersTable_index_from_oid(netsnmp_index* oid_idx, pingersTable_mib_index_s* mib_idx);

// A new zero-filled row (owned by the caller until inserted), or null (logged).
pingersTable_rowreq_ctx_s* pingersTable_allocate_rowreq_ctx(void* user_init_ctx);
// Frees a row that is not (or no longer) in the container.
void pingersTable_release_rowreq_ctx(pingersTable_rowreq_ctx_s* rowreq_ctx);

// The row with that index, or null. The row stays owned by the container.
pingersTable_rowreq_ctx_s* pingersTable_row_find_by_mib_index(pingersTable_mib_index_s* mib_idx);

#endif
