#include "uptimeSeconds.h"

#include <cstdint>
#include <limits>

#include "scalar_object.h"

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
    RegisterReadOnlyScalar("uptimeSeconds", handle_uptimeSeconds, uptimeSeconds_oid,
                           OID_LENGTH(uptimeSeconds_oid));
}

int handle_uptimeSeconds(netsnmp_mib_handler* /*handler*/,
                         netsnmp_handler_registration* /*reginfo*/,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // time_t has 64 bits here; the object stays an Integer32 of 4 bytes.
    const int32_t uptime = uptimeSeconds_value(static_cast<long long>(time(nullptr)) -
                                               static_cast<long long>(uptimeSeconds_start));
    return AnswerScalar(reqinfo, requests, ASN_INTEGER, &uptime, sizeof(uptime),
                        "handle_uptimeSeconds");
}
