// korvelin and korvelin_fg: the start-up sequence. Built twice from this
// file; KORVELIN_DAEMON_BUILD (1 for korvelin, 0 for korvelin_fg) decides
// whether the process detaches and whether alarm script output is discarded.

#include <netinet/in.h>

#include <cstdio>
#include <string>

#include "daemon_files.h"
#include "daemon_globals.h"
#include "korvelin_snmp.h"
#include "packet_parser.h"
#include "pinger.h"
#include "pinger_params.h"
#include "process_control.h"
#include "receiver.h"
#include "settings.h"
#include "writer_thread.h"

#ifndef KORVELIN_DAEMON_BUILD
#error "KORVELIN_DAEMON_BUILD must be defined to 1 (korvelin) or 0 (korvelin_fg)"
#endif

namespace {

constexpr bool kDaemonBuild = KORVELIN_DAEMON_BUILD != 0;
constexpr int kQuietScripts = kDaemonBuild ? 1 : 0;

} // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardDescriptors();
    InitPingersMutex();

    std::string configPath = "./korvelin.conf";
    if (argc > 2) {
        printf("Too many parameters\n");
        return 255;
    }
    if (argc == 2)
        configPath = argv[1];

    SETTINGS settings(configPath);
    if (settings.ReadSettings() < 0) {
        printf("ReadSettings error: %s\n", settings.GetStrError().c_str());
        return 255;
    }

    // The parser keeps the address of the list, not its contents.
    PACKET_PARSER parser(&pingers);

    for (int i = 0; i < settings.GetPingerCount(); ++i) {
        PingerParams params;
        settings.GetPingerParams(i, &params);
        PINGER pinger(params, kQuietScripts);
        pingers.push_back(pinger);
    }

    // Only now: every PINGER construction (the parser's search key included)
    // resets the timeouts to 30 and 60.
    PINGER::SetScriptName(settings.GetScriptName());
    PINGER::SetTimeouts(settings.GetPingWarningTimeout(),
                        settings.GetPingTimeout());

    int sock = -1;
    sockaddr_in addr{};
    if (PrepareNet(&sock, &addr) < 0)
        return 255;

    InstallTermHandlers();

    if (!CheckFileWritable(settings.GetOutputFileName())) {
        printf("Cannot write file '%s'. Check permissions\n",
               settings.GetOutputFileName().c_str());
        return 255;
    }

    if (kDaemonBuild && DetachFromTerminal() < 0)
        return 1;

    // From here on a signal ends the process (see process_control.h).
    if (StartShutdownWatcher() < 0)
        return 255;

    // The first page needs no lock: no other thread touches pingers yet. A
    // failed write is tried again on the writer's next turn.
    KeepPageWriterMemory();
    htmler.SetHTMLUpdatePeriod(settings.GetUpdateWebPagePeriod());
    htmler.SetHTMLEncoding(settings.GetHTMLEncoding());
    htmler.SetFileName(settings.GetOutputFileName());
    htmler.SetTplFileName(settings.GetTplFileName());
    htmler.WriteHtml(pingers);

    // The SNMP agent and its thread; the daemon runs on without them.
    init_korvelin_snmp(pingers, &pingersMutex);

    html_writer_init();

    RecvData(&sock, &addr, parser);
    WaitForShutdown();
}
