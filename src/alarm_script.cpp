#include "alarm_script.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

std::string QuoteScriptArg(const std::string& text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void SHELL_SCRIPT_RUNNER::Run(const std::string& command) { RunShellCommand(command); }

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecShell(const char* command)
{
    // Ignored signals stay ignored across exec and the mask is inherited from the
    // forking thread; a script must not start with either.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // The daemon's sockets (UDP port 4000, the SNMP agent's) must not live on in a
    // script that outlives the daemon.
    if (close_range(3, ~0U, 0) != 0) {
        const long maxFd = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd)
            close(static_cast<int>(fd));
    }

    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
}

}  // namespace

int RunShellCommand(const std::string& command)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ExecShell(command.c_str());

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}
