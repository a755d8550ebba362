/*
 * Registers pingersTable with the SNMP agent library and runs its read-only request steps.
 * _pingersTable_initialize_interface fills the static pingersTable_if_ctx, creates the row
 * container and stacks handlers so a request passes the container-table lookup, then row merging,
 * then the baby-steps steps. For each row, object_lookup checks that the library found a row, and
 * get_values reads every requested column of it under snmp_pingers_mutex. The pre and post user
 * hooks run once per packet, on the first and last row. The remaining functions convert between
 * the index record and its OID and allocate, release and find rows, each row keeping its index OID
 * in its own buffer.
 */
#include "pingersTable_interface.h"

#include <pthread.h>

#include <cstdlib>

#include "mutex_lock.h"
#include "pingersTable_data_access.h"
#include "pingersTable_data_get.h"

pthread_mutex_t* snmp_pingers_mutex = nullptr;

namespace {

const oid pingersTable_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 1};
const size_t pingersTable_oid_size = OID_LENGTH(pingersTable_oid);

// One per table: the container holds the rows, user_context is passed to the user hooks, and
// table_info and access_methods must outlive the registration, which points at them.
struct pingersTable_interface_ctx {
    netsnmp_container* container;
    netsnmp_data_list* user_context;
    netsnmp_table_registration_info table_info;
    netsnmp_baby_steps_access_methods access_methods;
};

// Static, so it lives as long as the registration that points at it.
pingersTable_interface_ctx pingersTable_if_ctx;

// Status codes that the library can carry on a request; anything else becomes genErr.
int MapError(int rc) {
    // Negative codes and codes above inconsistentName become genErr; for example MFD_ERROR, 5,
    // passes unchanged, which is genErr's own value.
    return (rc < SNMP_ERR_NOERROR || rc > SNMP_ERR_INCONSISTENTNAME) ? SNMP_ERR_GENERR : rc;
}

pingersTable_rowreq_ctx_s* RequestRow(netsnmp_request_info* requests) {
    // The container-table handler attaches the row it matched to each request, so this is null
    // when no row has the request's index.
    return static_cast<pingersTable_rowreq_ctx_s*>(
        netsnmp_request_get_list_data(requests, TABLE_CONTAINER_ROW));
}

void _container_item_free(pingersTable_rowreq_ctx_s* rowreq_ctx) {
    DEBUGMSGTL(("internal:pingersTable:_container_item_free", "called\n"));
    if (nullptr == rowreq_ctx) return;
    pingersTable_release_rowreq_ctx(rowreq_ctx);
}

void _container_item_free_cb(void* item, void* /*context*/) {
    _container_item_free(static_cast<pingersTable_rowreq_ctx_s*>(item));
}

void _container_free(netsnmp_container* container) {
    DEBUGMSGTL(("internal:pingersTable:_container_free", "called\n"));
    if (nullptr == container) {
        snmp_log(LOG_ERR, "invalid container in pingersTable_container_free\n");
        return;
    }
    pingersTable_container_free(container);
    // The user hook runs first while the rows still exist; CONTAINER_CLEAR then releases each row
    // through _container_item_free_cb.
    CONTAINER_CLEAR(container, _container_item_free_cb, nullptr);
}

void _pingersTable_container_init(pingersTable_interface_ctx* if_ctx) {
    DEBUGMSGTL(("internal:pingersTable:_pingersTable_container_init", "called\n"));
    pingersTable_container_init(&if_ctx->container);
    // A null container left by the user hook means the library should supply one, looked up by
    // this name; if that also fails, the table is not registered.
    if (nullptr == if_ctx->container)
        if_ctx->container = netsnmp_container_find("pingersTable:table_container");
    if (nullptr == if_ctx->container)
        snmp_log(LOG_ERR, "error creating container in pingersTable_container_init\n");
}

void _pingersTable_container_shutdown(pingersTable_interface_ctx* if_ctx) {
    DEBUGMSGTL(("internal:pingersTable:_pingersTable_container_shutdown", "called\n"));
    pingersTable_container_shutdown(if_ctx->container);
    _container_free(if_ctx->container);
}

int _mfd_pingersTable_pre_request(netsnmp_mib_handler* /*handler*/,
                                  netsnmp_handler_registration* reginfo,
                                  netsnmp_agent_request_info* agtreq_info,
                                  netsnmp_request_info* requests) {
    DEBUGMSGTL(("internal:pingersTable:_mfd_pingersTable_pre_request", "called\n"));
    // The row-merge handler calls this step once per row; only its first call in a packet reaches
    // the user hook, so the hook runs once per packet.
    if (1 != netsnmp_row_merge_status_first(reginfo, agtreq_info)) {
        DEBUGMSGTL(("internal:pingersTable", "skipping additional pre_request\n"));
        return SNMP_ERR_NOERROR;
    }
    const int rc = pingersTable_pre_request(pingersTable_if_ctx.user_context);
    if (MFD_SUCCESS != rc) {
        DEBUGMSGTL(("pingersTable", "error %d from pingersTable_pre_request\n", rc));
        // A hook error marks every request of the row, but the step itself reports success,
        // leaving the errors on the requests.
        netsnmp_request_set_error_all(requests, MapError(rc));
    }
    return SNMP_ERR_NOERROR;
}

int _mfd_pingersTable_object_lookup(netsnmp_mib_handler* /*handler*/,
                                    netsnmp_handler_registration* /*reginfo*/,
                                    netsnmp_agent_request_info* /*agtreq_info*/,
                                    netsnmp_request_info* requests) {
    DEBUGMSGTL(("internal:pingersTable:_mfd_pingersTable_object_lookup", "called\n"));
    pingersTable_rowreq_ctx_s* rowreq_ctx = RequestRow(requests);
    if (nullptr == rowreq_ctx) {
        // The table is read-only, so an index that matches no row is answered with noCreation
        // instead of creating one.
        netsnmp_request_set_error_all(requests, SNMP_ERR_NOCREATION);
        return SNMP_ERR_NOCREATION;
    }
    pingersTable_row_prep(rowreq_ctx);
    return SNMP_ERR_NOERROR;
}

int _pingersTable_get_column(pingersTable_rowreq_ctx_s* rowreq_ctx, netsnmp_variable_list* var,
                             int column) {
    DEBUGMSGTL(("internal:pingersTable:_mfd_pingersTable_get_column", "called for %d\n", column));
    // Unsigned32 columns, from COLUMN_STATE to COLUMN_BIT7.
    using UnsignedGetter = int (*)(pingersTable_rowreq_ctx_s*, unsigned long*);
    // Indexed by column minus COLUMN_STATE, so this order must match the column numbers:
    // COLUMN_STATE reaches state_get, and COLUMN_BIT7, twelve columns later, reaches bit7_get.
    static const UnsignedGetter unsigned_getters[] = {
        state_get, lastTime_get, averageTime_get, ax_get, dx_get,   bit0_get, bit1_get,
        bit2_get,  bit3_get,     bit4_get,        bit5_get, bit6_get, bit7_get};

    // The library's integer value is a long, and its size (not the 4 bytes of the wire format)
    // is the value length the library expects; the encoder still sends Unsigned32/Integer32.
    switch (column) {
    case COLUMN_IP:
    case COLUMN_ADDRESS:
    case COLUMN_DESCRIPTION: {
        var->type = ASN_OCTET_STR;
        // The string getters may replace val.string with a malloc'd buffer and set val_len to the
        // column's length.
        char** val_ptr_ptr = reinterpret_cast<char**>(&var->val.string);
        if (COLUMN_IP == column) return ip_get(rowreq_ctx, val_ptr_ptr, &var->val_len);
        if (COLUMN_ADDRESS == column) return address_get(rowreq_ctx, val_ptr_ptr, &var->val_len);
        return description_get(rowreq_ctx, val_ptr_ptr, &var->val_len);
    }
    case COLUMN_TEMPERATURE:
    case COLUMN_TEMPERATURESTATE:
        var->val_len = sizeof(long);
        var->type = ASN_INTEGER;
        if (COLUMN_TEMPERATURE == column) return temperature_get(rowreq_ctx, var->val.integer);
        return temperatureState_get(rowreq_ctx, var->val.integer);
    default:
        if (column >= COLUMN_STATE && column <= COLUMN_BIT7) {
            var->val_len = sizeof(unsigned long);
            var->type = ASN_UNSIGNED;
            return unsigned_getters[column - COLUMN_STATE](
                rowreq_ctx, reinterpret_cast<unsigned long*>(var->val.integer));
        }
        // An unknown column is logged, but the request gets no error and the variable keeps the
        // type it came with.
        snmp_log(LOG_ERR, "unknown column %d in _pingersTable_get_column\n", column);
        return SNMP_ERR_NOERROR;
    }
}

int _mfd_pingersTable_get_values(netsnmp_mib_handler* /*handler*/,
                                 netsnmp_handler_registration* /*reginfo*/,
                                 netsnmp_agent_request_info* /*agtreq_info*/,
                                 netsnmp_request_info* requests) {
    DEBUGMSGTL(("internal:pingersTable:_mfd_pingersTable_get_values", "called\n"));
    pingersTable_rowreq_ctx_s* rowreq_ctx = RequestRow(requests);
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) {
        netsnmp_request_set_error_all(requests, SNMP_ERR_GENERR);
        return SNMP_ERR_GENERR;
    }

    // One lock per row: every column of this row is read from one consistent pinger state.
    const MUTEX_LOCK lock(snmp_pingers_mutex);

    for (netsnmp_request_info* request = requests; request; request = request->next) {
        netsnmp_table_request_info* tri = netsnmp_extract_table_info(request);
        if (nullptr == tri) continue;

        netsnmp_variable_list* var = request->requestvb;
        // The previous value pointer and its free hook are saved so that an allocation left by an
        // earlier handler can be released after the column is written.
        u_char* old_string = var->val.string;
        void (*dataFreeHook)(void*) = var->dataFreeHook;

        // Start every column from the variable's own buffer. A value left from an earlier
        // handler may be a smaller allocation that an integer column must not write into;
        // it is released below once replaced.
        var->val.string = var->buf;
        // With val_len set to the buffer's size, GetCopied sees 40 bytes of room and allocates
        // only for longer strings.
        var->val_len = sizeof(var->buf);

        int rc = _pingersTable_get_column(rowreq_ctx, var, static_cast<int>(tri->colnum));
        // A getter's noSuchInstance becomes the variable's type, which answers that one variable
        // without failing the request.
        if (SNMP_NOSUCHINSTANCE == rc) {
            var->type = SNMP_NOSUCHINSTANCE;
            rc = SNMP_ERR_NOERROR;
        } else if (SNMP_ERR_NOERROR == rc && nullptr == var->val.string) {
            snmp_log(LOG_ERR, "NULL varbind data pointer!\n");
            rc = SNMP_ERR_GENERR;
        }
        if (SNMP_ERR_NOERROR != rc) netsnmp_request_set_error(request, MapError(rc));

        // The old buffer is freed only when it was memory distinct from both the variable's own
        // buffer and the new value, so a getter that reused it keeps it.
        if (old_string && old_string != var->buf && old_string != var->val.string) {
            if (dataFreeHook)
                (*dataFreeHook)(old_string);
            else
                free(old_string);
        }
    }
    return SNMP_ERR_NOERROR;
}

int _mfd_pingersTable_post_request(netsnmp_mib_handler* /*handler*/,
                                   netsnmp_handler_registration* reginfo,
                                   netsnmp_agent_request_info* agtreq_info,
                                   netsnmp_request_info* requests) {
    DEBUGMSGTL(("internal:pingersTable:_mfd_pingersTable_post_request", "called\n"));
    pingersTable_rowreq_ctx_s* rowreq_ctx = RequestRow(requests);
    // Row removal runs before the merge check, so each row of a packet is handled on its own call.
    if (rowreq_ctx && (rowreq_ctx->row_flags & MFD_ROW_DELETED)) {
        // Never set in this read-only table; a deleted row leaves the container before it is freed.
        CONTAINER_REMOVE(pingersTable_if_ctx.container, rowreq_ctx);
        pingersTable_release_rowreq_ctx(rowreq_ctx);
    }

    if (1 != netsnmp_row_merge_status_last(reginfo, agtreq_info)) {
        DEBUGMSGTL(("internal:pingersTable", "waiting for last post_request\n"));
        return SNMP_ERR_NOERROR;
    }
    // packet_rc tells the user hook whether any request of the packet carries an error.
    const int packet_rc = netsnmp_check_all_requests_error(agtreq_info->asp, 0);
    const int rc = pingersTable_post_request(pingersTable_if_ctx.user_context, packet_rc);
    if (MFD_SUCCESS != rc) {
        DEBUGMSGTL(("pingersTable", "error %d from pingersTable_post_request\n", rc));
    }
    return SNMP_ERR_NOERROR;
}

}  // namespace

void _pingersTable_initialize_interface(netsnmp_data_list* user_context) {
    DEBUGMSGTL(("internal:pingersTable:_pingersTable_initialize_interface", "called\n"));
    pingersTable_interface_ctx& if_ctx = pingersTable_if_ctx;
    netsnmp_table_registration_info& tbl_info = if_ctx.table_info;

    // One Unsigned32 index; the terminating 0 ends the index list.
    netsnmp_table_helper_add_indexes(&tbl_info, ASN_UNSIGNED, 0);
    tbl_info.min_column = PINGERSTABLE_MIN_COL;
    tbl_info.max_column = PINGERSTABLE_MAX_COL;

    if_ctx.user_context = user_context;
    pingersTable_init_data(user_context);

    // The container must exist before the container-table handler is created from it below;
    // without one the function stops before registering.
    _pingersTable_container_init(&if_ctx);
    if (nullptr == if_ctx.container) {
        snmp_log(LOG_ERR, "could not initialize container for pingersTable\n");
        return;
    }

    netsnmp_baby_steps_access_methods& access = if_ctx.access_methods;
    access.pre_request = _mfd_pingersTable_pre_request;
    access.object_lookup = _mfd_pingersTable_object_lookup;
    access.get_values = _mfd_pingersTable_get_values;
    access.post_request = _mfd_pingersTable_post_request;

    DEBUGMSGTL(("pingersTable:init_pingersTable",
                "Registering pingersTable as a mibs-for-dummies table.\n"));
    netsnmp_mib_handler* handler = netsnmp_baby_steps_access_multiplexer_get(&access);
    netsnmp_handler_registration* reginfo = netsnmp_handler_registration_create(
        "pingersTable", handler, pingersTable_oid, pingersTable_oid_size,
        HANDLER_CAN_BABY_STEP | HANDLER_CAN_RONLY);
    if (nullptr == reginfo) {
        snmp_log(LOG_ERR, "error registering table pingersTable\n");
        return;
    }
    reginfo->my_reg_void = &if_ctx;

    // The GET step needs no baby-step bit of its own.
    u_long mfd_modes = 0;
    if (access.pre_request) mfd_modes |= BABY_STEP_PRE_REQUEST;
    if (access.object_lookup) mfd_modes |= BABY_STEP_OBJECT_LOOKUP;
    if (access.post_request) mfd_modes |= BABY_STEP_POST_REQUEST;
    // Each injected handler goes in front of the ones before it, so a request meets the
    // container-table handler first, then row merge, then baby steps, and the access multiplexer
    // last.
    netsnmp_inject_handler(reginfo, netsnmp_baby_steps_handler_get(mfd_modes));

    // Rows are grouped by the prefix table.entry.column.
    netsnmp_inject_handler(reginfo, netsnmp_get_row_merge_handler(reginfo->rootoid_len + 2));
    netsnmp_inject_handler(reginfo, netsnmp_container_table_handler_get(
                                        &tbl_info, if_ctx.container,
                                        TABLE_CONTAINER_KEY_NETSNMP_INDEX));
    netsnmp_register_table(reginfo, &tbl_info);
}

void _pingersTable_shutdown_interface() {
    DEBUGMSGTL(("internal:pingersTable:_pingersTable_shutdown_interface", "called\n"));
    _pingersTable_container_shutdown(&pingersTable_if_ctx);
}

netsnmp_container* pingersTable_container_get() {
    return pingersTable_if_ctx.container;
}

netsnmp_data_list* pingersTable_registration_get() {
    return pingersTable_if_ctx.user_context;
}

netsnmp_data_list* pingersTable_registration_set(netsnmp_data_list* user_context) {
    netsnmp_data_list* previous = pingersTable_if_ctx.user_context;
    pingersTable_if_ctx.user_context = user_context;
    return previous;
}

int pingersTable_container_size() {
    if (nullptr == pingersTable_if_ctx.container) return 0;
    return static_cast<int>(CONTAINER_SIZE(pingersTable_if_ctx.container));
}

void pingersTable_valid_columns_set(netsnmp_column_info* vc) {
    pingersTable_if_ctx.table_info.valid_columns = vc;
}

int pingersTable_index_to_oid(netsnmp_index* oid_idx, pingersTable_mib_index_s* mib_idx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_index_to_oid", "called\n"));
    netsnmp_variable_list var_tbl_idx{};
    var_tbl_idx.type = ASN_UNSIGNED;
    // snmp_set_var_value copies the 32-bit index into the variable; snmp_reset_var_buffers below
    // releases whatever it allocated.
    snmp_set_var_value(&var_tbl_idx, &mib_idx->tbl_idx, sizeof(mib_idx->tbl_idx));

    // For example, tbl_idx 3 builds the single sub-identifier 3, and oid_idx->len becomes 1.
    const int err = build_oid_noalloc(oid_idx->oids, oid_idx->len, &oid_idx->len, nullptr, 0,
                                      &var_tbl_idx);
    if (err) snmp_log(LOG_ERR, "error %d converting index to oid\n", err);
    snmp_reset_var_buffers(&var_tbl_idx);
    return err;
}

int pingersTable_index_from_oid(netsnmp_index* oid_idx, pingersTable_mib_index_s* mib_idx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_index_from_oid", "called\n"));
    netsnmp_variable_list var_tbl_idx{};
    var_tbl_idx.type = ASN_UNSIGNED;

    const int err = parse_oid_indexes(oid_idx->oids, oid_idx->len, &var_tbl_idx);
    if (SNMP_ERR_NOERROR == err)
        mib_idx->tbl_idx = static_cast<uint32_t>(*var_tbl_idx.val.integer);
    snmp_reset_var_buffers(&var_tbl_idx);
    return err;
}

pingersTable_rowreq_ctx_s* pingersTable_allocate_rowreq_ctx(void* user_init_ctx) {
    DEBUGMSGTL(("internal:pingersTable:pingersTable_allocate_rowreq_ctx", "called\n"));
    // calloc zeroes every field, so row_flags is 0 and the user init hook always runs below.
    auto* rowreq_ctx = static_cast<pingersTable_rowreq_ctx_s*>(calloc(1, sizeof(pingersTable_rowreq_ctx_s)));
    if (nullptr == rowreq_ctx) {
        snmp_log(LOG_ERR, "Couldn't allocate memory for a pingersTable_rowreq_ctx.\n");
        return nullptr;
    }
    // The index OID starts in the row's own buffer; release frees oids only when it points
    // elsewhere.
    rowreq_ctx->row_index.oids = rowreq_ctx->row_index_buf;
    rowreq_ctx->row_data_list = nullptr;
    if (!(rowreq_ctx->row_flags & MFD_ROW_DATA_FROM_USER) &&
        MFD_SUCCESS != pingersTable_rowreq_ctx_init(rowreq_ctx, user_init_ctx)) {
        // A failed init still goes through the release path, so cleanup runs on the half-built
        // row.
        pingersTable_release_rowreq_ctx(rowreq_ctx);
        return nullptr;
    }
    return rowreq_ctx;
}

void pingersTable_release_rowreq_ctx(pingersTable_rowreq_ctx_s* rowreq_ctx) {
    DEBUGMSGTL(("internal:pingersTable:pingersTable_release_rowreq_ctx", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return;
    pingersTable_rowreq_ctx_cleanup(rowreq_ctx);
    if (rowreq_ctx->row_index.oids != rowreq_ctx->row_index_buf) free(rowreq_ctx->row_index.oids);
    free(rowreq_ctx);
}

pingersTable_rowreq_ctx_s* pingersTable_row_find_by_mib_index(pingersTable_mib_index_s* mib_idx) {
    if (nullptr == pingersTable_if_ctx.container) return nullptr;
    // The search key is built in a stack buffer of MAX_OID_LEN and compared with the rows' index
    // OIDs by the container.
    oid oid_tmp[MAX_OID_LEN];
    netsnmp_index oid_idx;
    oid_idx.oids = oid_tmp;
    oid_idx.len = OID_LENGTH(oid_tmp);
    if (0 != pingersTable_index_to_oid(&oid_idx, mib_idx)) return nullptr;
    return static_cast<pingersTable_rowreq_ctx_s*>(
        CONTAINER_FIND(pingersTable_if_ctx.container, &oid_idx));
}
