#include "korvelin_snmp.h"

#include "daemon_globals.h"
#include "firmwareVersion.h"
#include "numberOfPingers.h"
#include "pinger.h"
#include "pinger_clock.h"
#include "pingersTable.h"
#include "pingersTable_data_access.h"
#include "pingersTable_interface.h"
#include "process_control.h"
#include "snmp_agent_includes.h"
#include "uptimeSeconds.h"

namespace {

// The application name: the library reads korvelin.conf and korvelin.local.conf for it.
const char* const snmp_app_name = "korvelin";

const char* const firmware_version_text = "Korvelin v.2.03 /Linux x32";

// What uptimeSeconds counts on: the machine's monotonic clock.
const SYSTEM_CLOCK uptime_clock{};

}  // namespace

int init_korvelin_snmp(const std::vector<PINGER>& pingers, pthread_mutex_t* mutex) {
    snmp_pingers_mutex = mutex;
    // A master agent would also open the SMUX peer port, TCP 199 on every address, which
    // nobody configures here and which a system agent on the same host needs. Leaving the
    // module out keeps the agent to the transports its configuration names.
    char no_smux[] = "-smux";
    add_to_init_list(no_smux);
    init_agent(snmp_app_name);
    snmp_enable_stderrlog();
    init_snmp(snmp_app_name);
    init_vars(pingers);
    // A transport that cannot be opened (port taken, no permission) has been logged by the
    // library; the daemon runs on and the agent simply receives nothing.
    init_master_agent();

    return StartDetachedThread(snmp_main_loop, mutex, "snmp pthread_create error");
}

void init_vars(const std::vector<PINGER>& pingers) {
    init_numberOfPingers(static_cast<int>(pingers.size()));
    init_uptimeSeconds(&uptime_clock);
    init_firmwareVersion(firmware_version_text);
    init_pingersTable();
    if (netsnmp_container* container = pingersTable_container_get())
        pingersTable_container_load(container, pingers);
}

void* snmp_main_loop(void* /*arg*/) {
    while (nonstop) agent_check_and_process(1);
    return nullptr;
}

int shutdown_korvelin_snmp() {
    snmp_shutdown(snmp_app_name);
    return 0;
}
