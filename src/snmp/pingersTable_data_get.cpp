/*
 * Supplies the pingersTable column values and the row index for the table's GET step. String
 * columns come through GetCopied from the copies kept in each row. Numeric columns go through
 * GetLive, which finds the row's PINGER at position pinger_index of snmp_pingers and applies one
 * lambda per column. Three pure conversion functions turn the PINGER's doubles and status codes
 * into the values the columns carry, so they can be checked apart from any pinger. The index
 * setters fill the row's index record first and then build its index OID from it.
 */
#include "pingersTable_data_get.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "pinger.h"
#include "pinger_bit.h"
#include "pingersTable_data_access.h"
#include "pingersTable_interface.h"

namespace {

// The pinger a row reads, or null (logged) when the row does not address one.
const PINGER* RowPinger(const pingersTable_rowreq_ctx_s* rowreq_ctx) {
    // Both halves matter. snmp_pingers is null until the container has been loaded, and a
    // pinger_index at or past the list's size (for instance 5 in a list of 5) would read past its
    // end; either case yields null instead.
    if (!PINGERSTABLE_CHECK(nullptr != snmp_pingers &&
                            rowreq_ctx->pinger_index < snmp_pingers->size()))
        return nullptr;
    return &(*snmp_pingers)[rowreq_ctx->pinger_index];
}

// A string column: the row's own copy of `column_len` bytes.
int GetCopied(const void* column, size_t column_len, char** val_ptr_ptr, size_t* val_len_ptr) {
    if (!PINGERSTABLE_CHECK(nullptr != val_ptr_ptr && nullptr != val_len_ptr)) return MFD_ERROR;
    // The caller's buffer is reused whenever it holds at least column_len bytes; for example a
    // 12-byte ip fits the variable's own 40-byte buffer, while a 60-byte description gets a new
    // malloc'd one that replaces *val_ptr_ptr.
    if (nullptr == *val_ptr_ptr || *val_len_ptr < column_len) {
        // malloc(0) may give null; an empty column still gets a buffer of its own.
        *val_ptr_ptr = static_cast<char*>(malloc(column_len > 0 ? column_len : 1));
        if (nullptr == *val_ptr_ptr) {
            snmp_log(LOG_ERR, "could not allocate memory\n");
            return MFD_ERROR;
        }
    }
    *val_len_ptr = column_len;
    // No terminating zero is written or counted; the column value is exactly column_len bytes.
    memcpy(*val_ptr_ptr, column, column_len);
    return MFD_SUCCESS;
}

// A live column: `value` applied to the row's pinger.
template <typename Value, typename Compute>
int GetLive(pingersTable_rowreq_ctx_s* rowreq_ctx, Value* val_ptr, Compute value) {
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx && nullptr != val_ptr)) return MFD_ERROR;
    const PINGER* pinger = RowPinger(rowreq_ctx);
    if (nullptr == pinger) return MFD_ERROR;
    *val_ptr = value(*pinger);
    return MFD_SUCCESS;
}

// Any true bit value reads as 1 and a false one as 0.
unsigned long BitValue(const PINGER& pinger, int position) {
    return pinger.GetBit(position).GetValue() ? 1 : 0;
}

}  // namespace

uint32_t pingersTable_averageTime_value(double seconds) {
    // Truncation runs through int64_t first so negative times convert without undefined behavior:
    // 0.1234 s gives 123.4 ms and then 123, and -0.5 s gives -500, whose low 32 bits are
    // 4294966796.
    const double ms = seconds * 1000.0;
    // Outside the 64-bit range the conversion would be undefined; arrival times never get there.
    if (!(ms > -9.2e18 && ms < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(ms));
}

long pingersTable_temperature_value(double degrees) {
    const double tenths = degrees * 10.0;
    // NaN compares false with both limits, so it is caught here before it could reach the cast.
    if (std::isnan(tenths)) return 0;
    // Clamping before the cast keeps an out-of-range or infinite reading defined; 23.57 degrees
    // gives 235.7 and then 235, and -1.25 gives -12.5 and then -12.
    if (tenths >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (tenths <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<long>(tenths);
}

long pingersTable_temperatureState_value(int tempStatus) {
    switch (tempStatus) {
    case 1:  // below the minimum
        return 0;
    case 2:  // above the maximum
        return 2;
    default:  // within the limits, checking disabled, not yet evaluated
        return 1;
    }
}

int pingersTable_indexes_set_tbl_idx(pingersTable_mib_index_s* mib_idx, unsigned long tbl_idx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_indexes_set_tbl_idx", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != mib_idx)) return MFD_ERROR;
    // The value is cut to 32 bits, the Unsigned32 range of the index.
    mib_idx->tbl_idx = static_cast<uint32_t>(tbl_idx);
    return MFD_SUCCESS;
}

int pingersTable_indexes_set(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long tbl_idx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_indexes_set", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    if (MFD_SUCCESS != pingersTable_indexes_set_tbl_idx(&rowreq_ctx->tbl_idx, tbl_idx))
        return MFD_ERROR;
    // row_index.len must state the buffer's capacity on entry, since pingersTable_index_to_oid
    // takes it as the room it may fill and replaces it with the built length, 1 for the single
    // index.
    rowreq_ctx->row_index.len = OID_LENGTH(rowreq_ctx->row_index_buf);
    if (0 != pingersTable_index_to_oid(&rowreq_ctx->row_index, &rowreq_ctx->tbl_idx))
        return MFD_ERROR;
    return MFD_SUCCESS;
}

int ip_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** ip_val_ptr_ptr,
           size_t* ip_val_ptr_len_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:ip_get", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    return GetCopied(rowreq_ctx->ip, rowreq_ctx->ip_len, ip_val_ptr_ptr,
                     ip_val_ptr_len_ptr);
}

int address_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** address_val_ptr_ptr,
                size_t* address_val_ptr_len_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:address_get", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    return GetCopied(rowreq_ctx->address, rowreq_ctx->address_len,
                     address_val_ptr_ptr, address_val_ptr_len_ptr);
}

int description_get(pingersTable_rowreq_ctx_s* rowreq_ctx, char** description_val_ptr_ptr,
                    size_t* description_val_ptr_len_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:description_get", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    return GetCopied(rowreq_ctx->description, rowreq_ctx->description_len,
                     description_val_ptr_ptr, description_val_ptr_len_ptr);
}

int state_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* state_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:state_get", "called\n"));
    // Status, last update time, ACP and DX are each cut to 32 bits for their Unsigned32 columns.
    return GetLive(rowreq_ctx, state_val_ptr, [](const PINGER& p) -> unsigned long {
        return static_cast<uint32_t>(p.GetStatus());
    });
}

int lastTime_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* lastTime_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:lastTime_get", "called\n"));
    return GetLive(rowreq_ctx, lastTime_val_ptr, [](const PINGER& p) -> unsigned long {
        return static_cast<uint32_t>(p.GetLastUpdateTime());
    });
}

int averageTime_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* averageTime_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:averageTime_get", "called\n"));
    return GetLive(rowreq_ctx, averageTime_val_ptr, [](const PINGER& p) -> unsigned long {
        return pingersTable_averageTime_value(p.GetAvrgUpdateTime());
    });
}

int ax_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* ax_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:ax_get", "called\n"));
    return GetLive(rowreq_ctx, ax_val_ptr, [](const PINGER& p) -> unsigned long {
        return static_cast<uint32_t>(p.GetACP());
    });
}

int dx_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* dx_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:dx_get", "called\n"));
    return GetLive(rowreq_ctx, dx_val_ptr, [](const PINGER& p) -> unsigned long {
        return static_cast<uint32_t>(p.GetDX());
    });
}

// bit0_get ... bit7_get: the input shown at display position n, 1 or 0.
#define PINGERSTABLE_BIT_GETTER(n)                                                          \
    int bit##n##_get(pingersTable_rowreq_ctx_s* rowreq_ctx, unsigned long* bit##n##_val_ptr) { \
        DEBUGMSGTL(("verbose:pingersTable:bit" #n "_get", "called\n"));                     \
        return GetLive(rowreq_ctx, bit##n##_val_ptr,                                        \
                       [](const PINGER& p) { return BitValue(p, n); });                      \
    }
// Each expansion defines one getter; the macro argument is both the name suffix and the display
// position passed to BitValue, so bit3_get reads position 3.
PINGERSTABLE_BIT_GETTER(0)
PINGERSTABLE_BIT_GETTER(1)
PINGERSTABLE_BIT_GETTER(2)
PINGERSTABLE_BIT_GETTER(3)
PINGERSTABLE_BIT_GETTER(4)
PINGERSTABLE_BIT_GETTER(5)
PINGERSTABLE_BIT_GETTER(6)
PINGERSTABLE_BIT_GETTER(7)
#undef PINGERSTABLE_BIT_GETTER

int temperature_get(pingersTable_rowreq_ctx_s* rowreq_ctx, long* temperature_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:temperature_get", "called\n"));
    return GetLive(rowreq_ctx, temperature_val_ptr, [](const PINGER& p) {
        return pingersTable_temperature_value(p.GetTemp());
    });
}

int temperatureState_get(pingersTable_rowreq_ctx_s* rowreq_ctx, long* temperatureState_val_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:temperatureState_get", "called\n"));
    return GetLive(rowreq_ctx, temperatureState_val_ptr, [](const PINGER& p) {
        return pingersTable_temperatureState_value(p.GetTempStatus());
    });
}
