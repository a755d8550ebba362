/*
 * Serves the module's uptime as a read-only SNMP scalar: initialisation stores the clock and its
 * monotonic start time, then registers the handler. Each request reads the clock again, converts
 * the difference to whole seconds and answers with that value.
 */
#include "uptimeSeconds.h"

#include <sys/time.h>

#include <cstdint>
#include <limits>

#include "pinger_clock.h"
#include "scalar_object.h"

namespace {

const oid uptimeSeconds_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 3};

// Set in the main thread before the SNMP thread exists, read only afterwards.
const PINGER_CLOCK* uptimeSeconds_clock = nullptr;
timeval uptimeSeconds_started{};

}  // namespace

int uptimeSeconds_value(long long seconds) {
    if (seconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (seconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(seconds);
}

void uptimeSeconds_start(const PINGER_CLOCK* clock) {
    uptimeSeconds_clock = clock;
    uptimeSeconds_started = clock->GetMonotonic();
}

int uptimeSeconds_now() {
    // Both readings are converted to microseconds, so the subtraction is done in int64_t.
    const int64_t elapsed =
        Micros(uptimeSeconds_clock->GetMonotonic()) - Micros(uptimeSeconds_started);
    // Integer division truncates, so 1999999 µs gives 1 second.
    return uptimeSeconds_value(elapsed / 1000000);
}

void init_uptimeSeconds(const PINGER_CLOCK* clock) {
    // Starting before registering means a request cannot read a null clock.
    uptimeSeconds_start(clock);
    DEBUGMSGTL(("uptimeSeconds", "Initializing\n"));
    RegisterReadOnlyScalar("uptimeSeconds", handle_uptimeSeconds, uptimeSeconds_oid,
                           OID_LENGTH(uptimeSeconds_oid));
}

int handle_uptimeSeconds(netsnmp_mib_handler* /*handler*/,
                         netsnmp_handler_registration* /*reginfo*/,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // Both the variable and the value length passed are 4 bytes.
    const int32_t uptime = uptimeSeconds_now();
    return AnswerScalar(reqinfo, requests, ASN_INTEGER, &uptime, sizeof(uptime),
                        "handle_uptimeSeconds");
}
