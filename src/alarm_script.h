// Alarm script commands: quoting of the texts placed in a command and the runner
// that executes a command through the shell.
#ifndef KORVELIN_ALARM_SCRIPT_H
#define KORVELIN_ALARM_SCRIPT_H

#include <string>

// `text` in double quotes, with a backslash before each of the four characters the
// shell still interprets inside double quotes (" \ $ `), so that the shell passes
// the text to the script as one argument, literally.
std::string QuoteScriptArg(const std::string& text);

// Runs alarm script commands. PINGER calls it with the pinger mutex held.
class SCRIPT_RUNNER {
public:
    virtual ~SCRIPT_RUNNER() = default;
    // Runs `command` (shell syntax) and returns once it has ended. Failures of the
    // command are not reported.
    virtual void Run(const std::string& command) = 0;
};

// The real runner: RunShellCommand.
class SHELL_SCRIPT_RUNNER : public SCRIPT_RUNNER {
public:
    void Run(const std::string& command) override;
};

// Runs `command` with "/bin/sh -c" in a child process and waits for it. Unlike
// system(), the caller's handling of SIGINT and SIGQUIT is left alone while the
// child runs, so a signal that should end the daemon is never lost. The child starts
// with default signal dispositions, an empty signal mask and only descriptors 0-2.
// Returns the wait status of the child, or -1 when no child could be started.
int RunShellCommand(const std::string& command);

#endif  // KORVELIN_ALARM_SCRIPT_H
