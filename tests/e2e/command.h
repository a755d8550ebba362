// Running a command to completion and capturing its output.
#ifndef KORVELIN_TESTS_E2E_COMMAND_H_
#define KORVELIN_TESTS_E2E_COMMAND_H_

#include <chrono>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/wait.h"

namespace e2e {

struct CommandResult {
  bool started = false;    // false: see error
  bool timed_out = false;  // killed after the timeout
  int exit_code = -1;      // -1 unless it exited normally
  int term_signal = 0;     // signal that ended it, or 0
  std::string out;         // standard output
  std::string err;         // standard error
  std::string error;       // why it could not be started
  std::string command;     // argv joined with spaces
  // One line for assertion messages: the command, how it ended, its stderr.
  std::string Describe() const;
};

// Runs argv (argv[0] looked up in PATH unless it holds a '/') with stdin from
// /dev/null, waits for it up to timeout (then kills it), and returns its
// output and status. ProcessOptions give environment, working directory and
// user; their stdout_path/stderr_path are ignored.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = kDefaultTimeout);
CommandResult RunCommand(const ProcessOptions& options,
                         std::chrono::milliseconds timeout = kDefaultTimeout);

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_COMMAND_H_
