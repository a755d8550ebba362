#include "firmwareVersion.h"

#include <cstring>

namespace {

const oid programVersion_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 4};

const char* firmwareVersion_text = "";

}  // namespace

void init_firmwareVersion(const char* text) {
    firmwareVersion_text = text;
    DEBUGMSGTL(("programVersion", "Initializing\n"));
    netsnmp_register_scalar(netsnmp_create_handler_registration(
        "programVersion", handle_firmwareVersion, programVersion_oid,
        OID_LENGTH(programVersion_oid), HANDLER_CAN_RONLY));
}

int handle_firmwareVersion(netsnmp_mib_handler* /*handler*/,
                           netsnmp_handler_registration* /*reginfo*/,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    switch (reqinfo->mode) {
    case MODE_GET:
        snmp_set_var_typed_value(requests->requestvb, ASN_OCTET_STR, firmwareVersion_text,
                                 strlen(firmwareVersion_text));
        return SNMP_ERR_NOERROR;
    default:
        snmp_log(LOG_ERR, "unknown mode (%d) in handle_firmwareVersion\n", reqinfo->mode);
        return SNMP_ERR_GENERR;
    }
}
