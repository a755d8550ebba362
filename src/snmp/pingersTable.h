// pingersTable (1.3.6.1.4.1.32473.2.1): the read-only SNMP table with one row per pinger.
// This header holds the row records and the user-side hooks; the row load is in
// pingersTable_data_access.h, the column getters in pingersTable_data_get.h and the
// library-facing registration and request steps in pingersTable_interface.h.
#ifndef KORVELIN_SNMP_PINGERSTABLE_H
#define KORVELIN_SNMP_PINGERSTABLE_H

#include <cstdint>

#include "snmp_agent_includes.h"

// Column numbers below the entry 1.3.6.1.4.1.32473.2.1.1; column 1 is the index only.
enum {
    COLUMN_TBL_IDX = 1,
    COLUMN_IP = 2,
    COLUMN_ADDRESS = 3,
    COLUMN_DESCRIPTION = 4,
    COLUMN_STATE = 5,
    COLUMN_LASTTIME = 6,
    COLUMN_AVERAGETIME = 7,
    COLUMN_AX = 8,
    COLUMN_DX = 9,
    COLUMN_BIT0 = 10,
    COLUMN_BIT7 = 17,
    COLUMN_TEMPERATURE = 18,
    COLUMN_TEMPERATURESTATE = 19,
    PINGERSTABLE_MIN_COL = COLUMN_IP,
    PINGERSTABLE_MAX_COL = COLUMN_TEMPERATURESTATE,
};

// Room for the address and description texts: at most 255 bytes and a NUL.
enum { PINGERSTABLE_TEXT_MAX = 255 };

// The row's index: the pinger's position in the list plus 1.
struct pingersTable_mib_index_s {
    uint32_t tbl_idx;
};

// One row; allocated zero-filled by pingersTable_allocate_rowreq_ctx and owned by the table's
// container. `row_index` must stay first: the container and the container-table handler take a
// row pointer for a pointer to its netsnmp_index and order rows by it.
struct pingersTable_rowreq_ctx_s {
    netsnmp_index row_index;  // one sub-identifier, in row_index_buf
    oid row_index_buf[1];
    pingersTable_mib_index_s tbl_idx;

    // Copies taken when the rows are loaded.
    unsigned char ip[4];  // network byte order: first byte = first number of the dotted text
    uint32_t ip_len;
    char address[PINGERSTABLE_TEXT_MAX + 1];
    uint32_t address_len;
    char description[PINGERSTABLE_TEXT_MAX + 1];
    uint32_t description_len;

    uint32_t pinger_index;  // position of the row's pinger in the list (tbl_idx - 1)
    uint32_t row_flags;     // MFD_ROW_DATA_FROM_USER, MFD_ROW_DELETED; never set here
    netsnmp_data_list* row_data_list;  // always null
};

// Registers pingersTable (when the library's module filter allows "pingersTable") and creates
// its row container. Start-up only.
void init_pingersTable();
void initialize_table_pingersTable();

// Shutdown chain: shuts the container down and frees every row. The daemon never runs it.
void shutdown_pingersTable();
void shutdown_table_pingersTable();

// Hooks called by the interface; nothing to prepare or release in this table. Return 0.
int pingersTable_rowreq_ctx_init(pingersTable_rowreq_ctx_s* rowreq_ctx, void* user_init_ctx);
void pingersTable_rowreq_ctx_cleanup(pingersTable_rowreq_ctx_s* rowreq_ctx);
int pingersTable_pre_request(netsnmp_data_list* user_context);
int pingersTable_post_request(netsnmp_data_list* user_context, int rc);

// Argument check of the table code: logs "netsnmp_assert <condition> failed <file>:<line>
// <function>()" at error priority when `cond` is false. Evaluates to `cond`.
#define PINGERSTABLE_CHECK(cond)                                                              \
    ((cond) ? true                                                                            \
            : (snmp_log(LOG_ERR, "netsnmp_assert %s failed %s:%d %s()\n", #cond, __FILE__,    \
                        __LINE__, __func__),                                                  \
               false))

#endif
