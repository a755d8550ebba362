// Texts of the result codes. This unit is also shipped alone as resulttext.o,
// so it must need nothing beyond the C/C++ run time.
#include "zdm_error.h"

// Fails the build if the compiler stores the enum, whose largest value is 103002, in anything but
// 4 bytes.
static_assert(sizeof(RESULT_DATA) == 4, "RESULT_DATA is 4 bytes wide");

const char* GetErrorString(RESULT_DATA res)
{
    // The codes sit in blocks starting at 100000, 102000 and 103000, so they are not contiguous
    // and are mapped case by case rather than by index.
    switch (res) {
    // The OK prefix is padded with spaces so its message starts in the same column as after "FAIL:
    // ".
    case SUCCESS: return "OK:   Work finished successfully";
    case ERROR_CONFIG_READ: return "FAIL: Read config file";
    case ERROR_PORT_NUM: return "FAIL: Port value incorrect";
    case ERROR_CLEAR_SID_DIR: return "FAIL: ClearSidDir() return fail";
    case ERROR_UNKNOWN_HTTP_METHOD: return "FAIL: Umknown HTTP method";
    case ERROR_NULL_HTTP_METHOD: return "FAIL: NULL HTTP method";
    case ERROR_UNKNOWN_QUERY: return "FAIL: Unknown query";
    case ERROR_LOGIN: return "FAIL: Login Error";
    case ERROR_PREPARE_USER_SELECTION_PAGE_0: return "FAIL: Prepare user selection page [0]";
    case ERROR_ADD_IFACE: return "FAIL: Add iface";
    case ERROR_ADD_TARIFF: return "FAIL: Add tariff";
    case ERROR_ADD_GROUP: return "FAIL: Add group";
    case ERROR_ADD_USER: return "FAIL: Add user";
    case ERROR_CREATE_SID: return "FAIL: Create sid";
    case ERROR_SET_SID: return "FAIL: Set sid";
    case ERROR_UPDATE_SID: return "FAIL: Update sid";
    case ERROR_READ_SID_DATA: return "FAIL: Read sid data";
    case ERROR_WRITE_SID_DATA: return "FAIL: Write sid data";
    case ERROR_REMOVE_EXPIRED_SID: return "FAIL: Remove expired sids";
    case ERROR_MEMORY_ALLOCATE: return "FAIL: Error memory allocation";
    case ERROR_MEMORY_DESPOSE: return "FAIL: Error memory depose";
    case ERROR_NULL_QUERY: return "FAIL: Query is NULL";
    case ERROR_QUERY: return "FAIL: Error query";
    case ERROR_ARC_DATA_FULL: return "FAIL: Arc data is full";
    case ERROR_ARC_PERCENT: return "FAIL: Arc percent != 100%";
    case TODO: break;
    }
    return "FAIL: Unknown error";
}
