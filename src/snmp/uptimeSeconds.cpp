#include "uptimeSeconds.h"

#include <cstdint>
#include <limits>

namespace {

const oid uptimeSeconds_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 3};

time_t uptimeSeconds_start = 0;

}  // namespace

int uptimeSeconds_value(long long seconds) {
    if (seconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (seconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(seconds);
}

void init_uptimeSeconds(const time_t* start) {
    uptimeSeconds_start = *start;
    DEBUGMSGTL(("uptimeSeconds", "Initializing\n"));
    netsnmp_register_scalar(netsnmp_create_handler_registration(
        "uptimeSeconds", handle_uptimeSeconds, uptimeSeconds_oid, OID_LENGTH(uptimeSeconds_oid),
        HANDLER_CAN_RONLY));
}

int handle_uptimeSeconds(netsnmp_mib_handler* /*handler*/,
                         netsnmp_handler_registration* /*reginfo*/,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // time_t is 64 bits here; the object stays an Integer32 of 4 bytes.
    const int32_t uptime = uptimeSeconds_value(static_cast<long long>(time(nullptr)) -
                                               static_cast<long long>(uptimeSeconds_start));
    switch (reqinfo->mode) {
    case MODE_GET:
        snmp_set_var_typed_value(requests->requestvb, ASN_INTEGER, &uptime, sizeof(uptime));
        return SNMP_ERR_NOERROR;
    default:
        snmp_log(LOG_ERR, "unknown mode (%d) in handle_uptimeSeconds\n", reqinfo->mode);
        return SNMP_ERR_GENERR;
    }
}
