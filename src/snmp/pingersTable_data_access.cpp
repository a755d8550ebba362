/*
 * Builds the table's rows once at start-up. pingersTable_container_load makes one row per pinger,
 * indexed by its position plus 1, copies the pinger's IP, address and description into it, and
 * keeps a pointer to the whole list in snmp_pingers. The container init, shutdown and free hooks
 * allocate and free nothing themselves.
 */
#include "pingersTable_data_access.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pinger.h"
#include "pingersTable_data_get.h"
#include "pingersTable_interface.h"

// Null until pingersTable_container_load sets it; it points at the caller's vector, so that vector
// must outlive every use.
const std::vector<PINGER>* snmp_pingers = nullptr;

namespace {

// Copies at most PINGERSTABLE_TEXT_MAX bytes of `text` into `dst` and ends it with a NUL.
uint32_t CopyText(const std::string& text, char* dst) {
    // Longer texts are cut: a 300-byte address is stored as 255 bytes plus a NUL, and 255 is
    // returned as its length.
    const size_t len = std::min<size_t>(text.size(), PINGERSTABLE_TEXT_MAX);
    memcpy(dst, text.data(), len);
    dst[len] = '\0';
    return static_cast<uint32_t>(len);
}

}  // namespace

int pingersTable_init_data(netsnmp_data_list* /*user_context*/) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_init_data", "called\n"));
    return MFD_SUCCESS;
}

void pingersTable_container_init(netsnmp_container** container_ptr_ptr) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_container_init", "called\n"));
    if (nullptr == container_ptr_ptr) {
        snmp_log(LOG_ERR, "bad container param to pingersTable_container_init\n");
        return;
    }
    *container_ptr_ptr = nullptr;
}

void pingersTable_container_shutdown(netsnmp_container* container) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_container_shutdown", "called\n"));
    if (nullptr == container) {
        snmp_log(LOG_ERR, "bad params to pingersTable_container_shutdown\n");
    }
}

void pingersTable_container_free(netsnmp_container* /*container*/) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_container_free", "called\n"));
}

int pingersTable_container_load(netsnmp_container* container, const std::vector<PINGER>& pingers) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_container_load", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != container)) return MFD_ERROR;

    snmp_pingers = &pingers;
    int count = 0;
    for (size_t i = 0; i < pingers.size(); ++i) {
        pingersTable_rowreq_ctx_s* rowreq_ctx = pingersTable_allocate_rowreq_ctx(nullptr);
        if (nullptr == rowreq_ctx) {
            snmp_log(LOG_ERR, "memory allocation failed\n");
            // Returns at once; rows already inserted stay in the container.
            return MFD_RESOURCE_UNAVAILABLE;
        }
        // Pinger 0 becomes row 1. A row whose index cannot be set is released and skipped, and
        // later rows keep their own positions.
        if (MFD_SUCCESS != pingersTable_indexes_set(rowreq_ctx, i + 1)) {
            snmp_log(LOG_ERR, "error setting index while loading pingersTable data.\n");
            pingersTable_release_rowreq_ctx(rowreq_ctx);
            continue;
        }

        const PINGER& pinger = pingers[i];
        const uint32_t ip = pinger.GetIP();  // network byte order: the bytes are the octets
        memcpy(rowreq_ctx->ip, &ip, sizeof(rowreq_ctx->ip));
        rowreq_ctx->ip_len = sizeof(rowreq_ctx->ip);
        rowreq_ctx->address_len = CopyText(pinger.GetAddress(), rowreq_ctx->address);
        rowreq_ctx->description_len = CopyText(pinger.GetDescr(), rowreq_ctx->description);
        // Keeps the vector position, so a row still maps to its own pinger even when an earlier
        // row was skipped.
        rowreq_ctx->pinger_index = static_cast<uint32_t>(i);

        CONTAINER_INSERT(container, rowreq_ctx);
        ++count;
    }

    DEBUGMSGTL(("verbose:pingersTable:pingersTable_container_load", "inserted %d records\n", count));
    return MFD_SUCCESS;
}

int pingersTable_row_prep(pingersTable_rowreq_ctx_s* rowreq_ctx) {
    DEBUGMSGTL(("verbose:pingersTable:pingersTable_row_prep", "called\n"));
    if (!PINGERSTABLE_CHECK(nullptr != rowreq_ctx)) return MFD_ERROR;
    return MFD_SUCCESS;
}
