/*
 * User-side lifecycle of pingersTable: init registers the table through the interface layer when
 * the library's module filter allows it, and shutdown repeats the same check. The row and request
 * hooks only log and return success, because rows hold copies made when they are loaded.
 */
#include "pingersTable.h"

#include "pingersTable_data_access.h"
#include "pingersTable_interface.h"

void init_pingersTable() {
    DEBUGMSGTL(("verbose:pingersTable:init_pingersTable", "called\n"));
    if (should_init("pingersTable")) initialize_table_pingersTable();
}

void shutdown_pingersTable() {
    if (should_init("pingersTable")) shutdown_table_pingersTable();
}

void initialize_table_pingersTable() {
    DEBUGMSGTL(("verbose:pingersTable:initialize_table_pingersTable", "called\n"));
    // The data list named "pingersTable" carries no data; it is only the user context handed to
    // the interface layer.
    netsnmp_data_list* user_context = netsnmp_create_data_list("pingersTable", nullptr, nullptr);
    _pingersTable_initialize_interface(user_context);
}

void shutdown_table_pingersTable() {
    _pingersTable_shutdown_interface();
}

int pingersTable_rowreq_ctx_init(pingersTable_rowreq_ctx_s* rowreq_ctx, void* /*user_init_ctx*/) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_rowreq_ctx_init", "called\n"));
    // A null row is logged by PINGERSTABLE_CHECK and reported as MFD_ERROR; otherwise nothing
    // needs preparing.
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    return MFD_SUCCESS;
}

void pingersTable_rowreq_ctx_cleanup(pingersTable_rowreq_ctx_s* rowreq_ctx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_rowreq_ctx_cleanup", "called\n"));
    PINGERSTABLE_CHECK(nullptr != rowreq_ctx);
}

int pingersTable_pre_request(netsnmp_data_list* /*user_context*/) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_pre_request", "called\n"));
    return MFD_SUCCESS;
}

int pingersTable_post_request(netsnmp_data_list* /*user_context*/, int /*rc*/) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_post_request", "called\n"));
    return MFD_SUCCESS;
}
