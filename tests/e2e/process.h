// Child processes for end-to-end tests.
#ifndef KORVELIN_TESTS_E2E_PROCESS_H_
#define KORVELIN_TESTS_E2E_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ProcessOptions {
  // argv[0] is the program: a path, or a name looked up in PATH.
  std::vector<std::string> argv;
  // Set in (or overriding) the test's own environment, e.g. SNMPCONFPATH.
  std::map<std::string, std::string> env;
  // Removed from the inherited environment.
  std::vector<std::string> unset_env;
  // Working directory of the child; empty: the test's.
  std::string cwd;
  // Files that receive standard output and error (created or truncated);
  // empty: /dev/null. Standard input is /dev/null.
  std::string stdout_path;
  std::string stderr_path;
  // Descriptors the child closes just before exec, as a shell's `2>&-` does
  // (e.g. {0} for a program started with its standard input closed).
  std::vector<int> closed_fds;
  // When >= 0, the child drops its supplementary groups and switches to these
  // ids before exec (e.g. 65534 to see permission errors as root does not).
  int uid = -1;
  int gid = -1;
};

// One started program. The child leads a process group of its own and gets
// SIGKILL if the test process dies. The destructor (and Kill) sends SIGKILL to
// the whole group and reaps the child, so nothing outlives the test even when
// an assertion returns early. Descendants that leave the group (a daemon that
// calls setsid) are re-parented to the test process, which the e2e main makes
// a child subreaper; KillStrayChildren ends them after every test.
// Not thread-safe: use one Process from one thread.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts the program. Returns false and sets *error (when not null) if it
  // could not be started, including when exec fails (e.g. no such program).
  // A Process is started at most once.
  bool Start(const ProcessOptions& options, std::string* error = nullptr);

  pid_t pid() const { return pid_; }
  const ProcessOptions& options() const { return options_; }

  // True while the child has not ended; reaps it (without blocking) once it has.
  bool IsRunning();
  // Waits until the child ends or the timeout passes; true when it has ended.
  bool WaitExit(std::chrono::milliseconds timeout);

  // Valid once the child has ended: exit status or -1 when killed by a
  // signal; signal number or 0 when it exited.
  bool exited() const { return reaped_; }
  int exit_code() const;
  int term_signal() const;
  // "running", "exited with status N" or "killed by signal N (NAME)", for
  // assertion messages.
  std::string Describe() const;

  // Sends sig to the child alone (not its group). False if it has ended.
  bool Signal(int sig);
  // SIGKILL to the child's process group, then reaps the child. Idempotent.
  void Kill();

  // Contents of the files given as stdout_path / stderr_path ("" if none).
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  bool Reap(bool block);

  ProcessOptions options_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Sends SIGKILL to every remaining child of the test process (those a test did
// not end, and orphans re-parented to it) and reaps them, zombies included.
// Returns the pids of those that were still running.
// The e2e main calls this after every test.
std::vector<pid_t> KillStrayChildren();

// Waits until the child pid (started by this process or adopted as an
// orphan, e.g. a daemon's detached child) ends or the timeout passes. True
// when it ended and was reaped; its raw wait status goes to *wait_status.
bool WaitChildExit(pid_t pid, std::chrono::milliseconds timeout, int* wait_status);

// Pids of the test process's current children (from /proc).
std::vector<pid_t> ChildPids();

// True while a process with this pid exists and is not a zombie.
bool ProcessAlive(pid_t pid);

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_PROCESS_H_
