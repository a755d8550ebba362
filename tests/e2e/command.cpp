/*
 * Runs a command to completion. It starts an e2e::Process whose standard output and error go to
 * files in a temporary directory, waits up to the timeout and kills the process if it is still
 * running, then collects the status and both outputs into a CommandResult. Describe turns that
 * result into one line for assertion messages.
 */
#include "e2e/command.h"

#include "e2e/temp_dir.h"

namespace e2e {

// A start failure gives only its reason. Otherwise the line names one of timeout, signal or exit
// status, in that order of precedence, and then any stderr, e.g. "'ls x' exited with status 2;
// stderr: ...".
std::string CommandResult::Describe() const {
  std::string text = "'" + command + "' ";
  if (!started) return text + "could not start: " + error;
  if (timed_out) text += "timed out";
  else if (term_signal) text += "killed by signal " + std::to_string(term_signal);
  else text += "exited with status " + std::to_string(exit_code);
  if (!err.empty()) text += "; stderr: " + err;
  return text;
}

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  ProcessOptions options;
  options.argv = argv;
  return RunCommand(options, timeout);
}

CommandResult RunCommand(const ProcessOptions& options, std::chrono::milliseconds timeout) {
  CommandResult result;
  // The command text is built before the start, so even a start failure names the command.
  for (const std::string& arg : options.argv) {
    if (!result.command.empty()) result.command += ' ';
    result.command += arg;
  }
  TempDir capture;
  // The caller's stdout_path and stderr_path are replaced by files in `capture`, which are read
  // below while the TempDir still exists.
  ProcessOptions run = options;
  run.stdout_path = capture.Path("stdout");
  run.stderr_path = capture.Path("stderr");
  Process process;
  if (!process.Start(run, &result.error)) return result;
  result.started = true;
  if (!process.WaitExit(timeout)) {
    result.timed_out = true;
    process.Kill();
  }
  result.exit_code = process.exit_code();
  result.term_signal = process.term_signal();
  // Output is collected after a kill too, so a timed-out result still shows what the command
  // printed.
  result.out = process.Stdout();
  result.err = process.Stderr();
  return result;
}

}  // namespace e2e
