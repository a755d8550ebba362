/*
 * Registers read-only scalar handlers and answers their GET requests by setting the variable to
 * the typed value given.
 */
#include "scalar_object.h"

void RegisterReadOnlyScalar(const char* name, Netsnmp_Node_Handler* handler, const oid* reg_oid,
                            size_t reg_oid_len) {
    netsnmp_register_scalar(
        netsnmp_create_handler_registration(name, handler, reg_oid, reg_oid_len, HANDLER_CAN_RONLY));
}

int AnswerScalar(netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests,
                 u_char type, const void* value, size_t value_len, const char* handler_name) {
    // Any mode other than GET is logged with the handler's name and answered with genErr.
    if (MODE_GET != reqinfo->mode) {
        snmp_log(LOG_ERR, "unknown mode (%d) in %s\n", reqinfo->mode, handler_name);
        return SNMP_ERR_GENERR;
    }
    snmp_set_var_typed_value(requests->requestvb, type, value, value_len);
    return SNMP_ERR_NOERROR;
}
