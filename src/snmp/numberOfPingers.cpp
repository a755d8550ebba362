/*
 * Serves the pinger count fixed at start-up as a read-only Integer32 scalar: init copies the count
 * and registers the handler, and every GET returns that copy, so nothing here reads the pinger
 * list.
 */
#include "numberOfPingers.h"

#include <cstdint>

#include "scalar_object.h"

namespace {

const oid numberOfPingers_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2};

// Integer32 on the wire: the value is handed to the library as 4 bytes.
int32_t numberOfPingers_count = 0;

}  // namespace

void init_numberOfPingers(int count) {
    numberOfPingers_count = count;
    DEBUGMSGTL(("numberOfPingers", "Initializing\n"));
    RegisterReadOnlyScalar("numberOfPingers", handle_numberOfPingers, numberOfPingers_oid,
                           OID_LENGTH(numberOfPingers_oid));
}

int handle_numberOfPingers(netsnmp_mib_handler* /*handler*/,
                           netsnmp_handler_registration* /*reginfo*/,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // Passes the address of the kept copy with its size of 4 bytes, which matches Integer32.
    return AnswerScalar(reqinfo, requests, ASN_INTEGER, &numberOfPingers_count,
                        sizeof(numberOfPingers_count), "handle_numberOfPingers");
}
