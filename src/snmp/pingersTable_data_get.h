// pingersTable: the row index and one getter per column.
//
// Getters run in the SNMP thread inside the table's GET step, which holds pingersMutex for the
// whole row. The string getters read only the row's own copies; the value getters read the
// PINGER at the row's position in snmp_pingers through its const accessors. Every getter returns
// 0 (MFD_SUCCESS), or 5 (MFD_ERROR) when an argument is null (logged) or memory runs out.
#ifndef KORVELIN_SNMP_PINGERSTABLE_DATA_GET_H
#define KORVELIN_SNMP_PINGERSTABLE_DATA_GET_H

#include <cstddef>
#include <cstdint>

#include "pingersTable.h"

// Stores `tbl_idx` in the index record. Returns 0.
int pingersTable_indexes_set_tbl_idx(pingersTable_mib_index_s* mib_idx, unsigned long tbl_idx);

// Sets the row's index value and builds its index OID (the single sub-identifier tbl_idx).
// Returns 0, or 5 when the OID cannot be built.
int pingersTable_indexes_set(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long tbl_idx);

// String columns. On entry *val_ptr_ptr/*val_len_ptr describe a buffer (normally the variable's
// own 40 bytes); when it is missing or too small a buffer of the exact length is allocated with
// malloc and handed over to the caller (the library frees it with the variable). On success
// they describe the column's bytes.
int ip_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** ip_val_ptr_ptr,
           size_t* ip_val_ptr_len_ptr);
int address_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** address_val_ptr_ptr,
                size_t* address_val_ptr_len_ptr);
int description_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** description_val_ptr_ptr,
                    size_t* description_val_ptr_len_ptr);

// Unsigned32 columns, stored as the library's integer value.
int state_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* state_val_ptr);
int lastTime_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* lastTime_val_ptr);
int averageTime_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* averageTime_val_ptr);
int ax_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* ax_val_ptr);
int dx_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* dx_val_ptr);
int bit0_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit0_val_ptr);
int bit1_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit1_val_ptr);
int bit2_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit2_val_ptr);
int bit3_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit3_val_ptr);
int bit4_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit4_val_ptr);
int bit5_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit5_val_ptr);
int bit6_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit6_val_ptr);
int bit7_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit7_val_ptr);

// Integer32 columns.
int temperature_get(pingersTable_rowreq_ctx_s* rowreq_ctx, long* temperature_val_ptr);
int temperatureState_get(pingersTable_rowreq_ctx_s* rowreq_ctx, long* temperatureState_val_ptr);

// Value conversions of the columns, from the PINGER accessors' results:
// averageTime: seconds * 1000 truncated toward zero to 64 bits, low 32 bits kept (0 for NaN).
uint32_t pingersTable_averageTime_value(double seconds);
// temperature: degrees * 10 truncated toward zero, clamped to the Integer32 range (0 for NaN).
long pingersTable_temperature_value(double degrees);
// temperatureState: 1 (below the minimum) gives 0, 2 (above the maximum) gives 2, others 1.
long pingersTable_temperatureState_value(int tempStatus);

#endif
