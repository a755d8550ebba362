#include "numberOfPingers.h"

#include <cstdint>

namespace {

const oid numberOfPingers_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2};

// Integer32 on the wire: the value is handed to the library as 4 bytes.
int32_t numberOfPingers_count = 0;

}  // namespace

void init_numberOfPingers(int count) {
    numberOfPingers_count = count;
    DEBUGMSGTL(("numberOfPingers", "Initializing\n"));
    netsnmp_register_scalar(netsnmp_create_handler_registration(
        "numberOfPingers", handle_numberOfPingers, numberOfPingers_oid,
        OID_LENGTH(numberOfPingers_oid), HANDLER_CAN_RONLY));
}

int handle_numberOfPingers(netsnmp_mib_handler* /*handler*/,
                           netsnmp_handler_registration* /*reginfo*/,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    switch (reqinfo->mode) {
    case MODE_GET:
        snmp_set_var_typed_value(requests->requestvb, ASN_INTEGER, &numberOfPingers_count,
                                 sizeof(numberOfPingers_count));
        return SNMP_ERR_NOERROR;
    default:
        snmp_log(LOG_ERR, "unknown mode (%d) in handle_numberOfPingers\n", reqinfo->mode);
        return SNMP_ERR_GENERR;
    }
}
