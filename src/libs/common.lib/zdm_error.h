// Result codes of the common library and their fixed texts.
#ifndef _ZDM_ERROR_H_
#define _ZDM_ERROR_H_

typedef enum {
    SUCCESS = 0,

    ERROR_CONFIG_READ = 100000,
    ERROR_PORT_NUM,
    ERROR_CLEAR_SID_DIR,
    ERROR_UNKNOWN_HTTP_METHOD,
    ERROR_NULL_HTTP_METHOD,
    ERROR_UNKNOWN_QUERY,
    ERROR_LOGIN,
    ERROR_PREPARE_USER_SELECTION_PAGE_0,
    ERROR_ADD_IFACE,
    ERROR_ADD_TARIFF,
    ERROR_ADD_GROUP,
    ERROR_ADD_USER,
    ERROR_CREATE_SID,
    ERROR_SET_SID,
    ERROR_UPDATE_SID,
    ERROR_READ_SID_DATA,
    ERROR_WRITE_SID_DATA,
    ERROR_REMOVE_EXPIRED_SID,

    ERROR_MEMORY_ALLOCATE = 102000,
    ERROR_MEMORY_DESPOSE,
    ERROR_NULL_QUERY,
    ERROR_QUERY,

    ERROR_ARC_DATA_FULL = 103000,
    ERROR_ARC_PERCENT,
    TODO
} RESULT_DATA;

// Fixed text of `res` ("OK:   ..." or "FAIL: ..."); "FAIL: Unknown error" for
// TODO and for every value that is no enumerator. The text has static storage;
// the caller must neither change nor free it.
const char* GetErrorString(RESULT_DATA res);

#endif  // _ZDM_ERROR_H_
