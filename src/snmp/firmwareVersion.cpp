/*
 * Serves the daemon's version text as a read-only SNMP scalar: init keeps the caller's pointer and
 * registers the handler, and each GET answers straight from that pointer.
 */
#include "firmwareVersion.h"

#include <cstring>

#include "scalar_object.h"

namespace {

const oid programVersion_oid[] = {1, 3, 6, 1, 4, 1, 32473, 2, 4};

const char* firmwareVersion_text = "";

}  // namespace

void init_firmwareVersion(const char* text) {
    firmwareVersion_text = text;
    DEBUGMSGTL(("programVersion", "Initializing\n"));
    RegisterReadOnlyScalar("programVersion", handle_firmwareVersion, programVersion_oid,
                           OID_LENGTH(programVersion_oid));
}

int handle_firmwareVersion(netsnmp_mib_handler* /*handler*/,
                           netsnmp_handler_registration* /*reginfo*/,
                           netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    // strlen leaves the NUL out, so the value carries the characters only.
    return AnswerScalar(reqinfo, requests, ASN_OCTET_STR, firmwareVersion_text,
                        strlen(firmwareVersion_text), "handle_firmwareVersion");
}
