/*
 * Starts the programs under test with fork and exec, each in a process group of its own, with
 * stdin from /dev/null, output sent to files or /dev/null, and SIGKILL on the test process's
 * death. A failure between fork and exec comes back through a close-on-exec pipe, so Start can
 * report it. A Process owns its pid until it is moved or destroyed, records the wait status once
 * reaped, and Kill ends the whole group. The free functions scan /proc for this process's children
 * and kill and reap any left behind.
 */
#include "e2e/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e/temp_dir.h"

extern char** environ;

namespace e2e {

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Starts from the current environment, removes unset_env, then applies env, so a name in both
// lists ends up with its env value. Entries without '=' are dropped and the result comes out
// sorted by name.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const std::string& name : options.unset_env) env.erase(name);
  for (const auto& kv : options.env) env[kv.first] = kv.second;
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& kv : env) out.push_back(kv.first + "=" + kv.second);
  return out;
}

// The pointers point into `strings`, which must outlive the result and not be resized; the
// trailing null is the terminator exec expects.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(&s[0]);
  out.push_back(nullptr);
  return out;
}

// An empty path discards the output; otherwise the file is truncated, or created with mode 0644.
int OpenOutput(const std::string& path) {
  if (path.empty()) return open("/dev/null", O_WRONLY | O_CLOEXEC);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Runs in the forked child: only async-signal-safe calls until exec. On
// failure the errno goes up the close-on-exec pipe as a step number and code.
[[noreturn]] void ExecChild(const ProcessOptions& options, pid_t parent, int in_fd, int out_fd,
                            int err_fd, int report_fd, char** argv, char** envp) {
  // Start treats a full two-int message as failure: a successful exec closes the pipe instead, and
  // Start's read then returns 0.
  auto fail = [report_fd](int step) {
    int msg[2] = {step, errno};
    ssize_t ignored = write(report_fd, msg, sizeof msg);
    (void)ignored;
    _exit(127);
  };
  // The child leads its own group, so Kill can reach its descendants by signalling -pid.
  setpgid(0, 0);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(1);
  if (getppid() != parent) _exit(127);  // the test process died before prctl
  sigset_t none;
  sigemptyset(&none);
  // The mask and ignored dispositions would otherwise pass from the test process through exec into
  // the program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
  if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) fail(2);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) fail(3);
  // Supplementary groups and gid are set before uid, because once setuid drops root they can no
  // longer be changed.
  if (options.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0)) fail(4);
  if (options.uid >= 0 && setuid(options.uid) != 0) fail(4);
  for (int fd : options.closed_fds) close(fd);
  execvpe(argv[0], argv, envp);
  fail(5);
  _exit(127);
}

// Indexed by the step number fail sends; index 0 is unused, and step 4 covers both gid and uid.
const char* const kSteps[] = {"", "prctl", "redirecting output", "chdir", "dropping privileges",
                              "exec"};

}  // namespace

Process::~Process() { Kill(); }

Process::Process(Process&& other) noexcept { *this = std::move(other); }

// Whatever this object owned is killed first; the source is left with pid -1, so its destructor
// does nothing.
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Kill();
    options_ = std::move(other.options_);
    pid_ = other.pid_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    other.pid_ = -1;
    other.reaped_ = false;
  }
  return *this;
}

bool Process::Start(const ProcessOptions& options, std::string* error) {
  if (pid_ >= 0) {
    SetError(error, "process already started");
    return false;
  }
  if (options.argv.empty()) {
    SetError(error, "empty argv");
    return false;
  }
  options_ = options;
  // Mutable copies for CStrings; the child uses these pointers after fork, so they must stay alive
  // until then.
  std::vector<std::string> argv_strings = options.argv;
  std::vector<std::string> env_strings = BuildEnvironment(options);
  std::vector<char*> argv = CStrings(argv_strings);
  std::vector<char*> envp = CStrings(env_strings);

  int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out_fd = OpenOutput(options.stdout_path);
  int err_fd = OpenOutput(options.stderr_path);
  int report[2] = {-1, -1};
  std::string failure;
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
    failure = std::string("opening output files: ") + std::strerror(errno);
  } else if (pipe2(report, O_CLOEXEC) != 0) {
    failure = std::string("pipe2: ") + std::strerror(errno);
  }
  pid_t parent = getpid();
  pid_t pid = -1;
  if (failure.empty()) {
    pid = fork();
    if (pid < 0) failure = std::string("fork: ") + std::strerror(errno);
    if (pid == 0) ExecChild(options, parent, in_fd, out_fd, err_fd, report[1], argv.data(),
                            envp.data());
  }
  // The parent's copy of report[1] must be closed, or the read below would never see end-of-file
  // after the child execs.
  for (int fd : {in_fd, out_fd, err_fd, report[1]}) {
    if (fd >= 0) close(fd);
  }
  if (pid > 0) {
    setpgid(pid, pid);  // also here, so that Kill works before the child ran
    pid_ = pid;
    int msg[2];
    ssize_t n;
    // Blocks until the child either fails (for example chdir into a missing directory sends {3,
    // ENOENT}, giving "chdir for 'prog': No such file or directory") or execs and closes the pipe.
    do {
      n = read(report[0], msg, sizeof msg);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof msg)) {
      failure = std::string(kSteps[msg[0]]) + " for '" + options.argv[0] + "': " +
                std::strerror(msg[1]);
      // The failed child has exited with status 127; reaping it leaves no zombie behind.
      Reap(true);
      pid_ = -1;  // nothing of it is left to signal or kill
      reaped_ = false;
    }
  }
  if (report[0] >= 0) close(report[0]);
  if (!failure.empty()) {
    SetError(error, failure);
    return false;
  }
  return true;
}

// Returns true once a wait status is recorded; without `block`, WNOHANG returns 0 while the child
// runs and nothing changes.
bool Process::Reap(bool block) {
  if (pid_ < 0 || reaped_) return reaped_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reaped_ = true;
    status_ = status;
  } else if (r < 0) {
    // Someone else reaped it (should not happen); treat it as gone.
    reaped_ = true;
    status_ = 0;
  }
  return reaped_;
}

bool Process::IsRunning() { return pid_ >= 0 && !Reap(false); }

// Polls through WaitChildExit instead of a blocking waitpid, so the timeout holds.
bool Process::WaitExit(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return false;
  int status = 0;
  if (reaped_) return true;
  if (WaitChildExit(pid_, timeout, &status)) {
    reaped_ = true;
    status_ = status;
  }
  return reaped_;
}

// -1 when the process has not been reaped or was ended by a signal.
int Process::exit_code() const {
  return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int Process::term_signal() const { return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

std::string Process::Describe() const {
  if (pid_ < 0) return "not started";
  if (!reaped_) return "running";
  if (WIFEXITED(status_)) return "exited with status " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) {
    // For signal 9 this gives "killed by signal 9 (SIGKILL)", since the abbreviation comes without
    // the SIG prefix.
    const char* name = sigabbrev_np(WTERMSIG(status_));
    return "killed by signal " + std::to_string(WTERMSIG(status_)) + " (SIG" +
           (name ? name : "?") + ")";
  }
  return "ended with wait status " + std::to_string(status_);
}

bool Process::Signal(int sig) {
  if (pid_ < 0 || reaped_) return false;
  return kill(pid_, sig) == 0;
}

void Process::Kill() {
  if (pid_ < 0) return;
  // The group may outlive its leader (a backgrounded grandchild), so it is
  // killed even when the leader has already been reaped.
  kill(-pid_, SIGKILL);
  // SIGKILL cannot be caught, so the blocking reap that follows returns once the kernel has ended
  // the leader.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
}

std::string Process::Stdout() const {
  return options_.stdout_path.empty() ? std::string() : ReadFile(options_.stdout_path);
}

std::string Process::Stderr() const {
  return options_.stderr_path.empty() ? std::string() : ReadFile(options_.stderr_path);
}

// Polls every 2 ms; r == 0 means the child is still running, while an error such as ECHILD or
// reaching the deadline returns false.
bool WaitChildExit(pid_t pid, std::chrono::milliseconds timeout, int* wait_status) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (wait_status) *wait_status = status;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Children include zombies; the state is parsed here, but only ppid is used to select entries.
std::vector<pid_t> ChildPids() {
  std::vector<pid_t> out;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not wholly numeric, such as "self".
    if (pid <= 0 || *end != '\0') continue;
    std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    std::string::size_type close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close_paren + 1, " %c %ld", &state, &ppid) == 2 &&
        ppid == self) {
      out.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return out;
}

std::vector<pid_t> KillStrayChildren() {
  std::vector<pid_t> killed;
  // Killing one child may orphan its own children onto us, hence the loop.
  for (int round = 0; round < 10; ++round) {
    std::vector<pid_t> children = ChildPids();
    if (children.empty()) break;
    for (pid_t pid : children) {
      // Zombies (e.g. group members killed with their leader) are only reaped.
      if (ProcessAlive(pid)) {
        kill(pid, SIGKILL);
        killed.push_back(pid);
      }
      int status;
      // Blocking is safe: the child was just killed or is already a zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  return killed;
}

bool ProcessAlive(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::string::size_type close_paren = stat.rfind(')');
  // The state letter sits two characters after the last ')'; an unreadable stat, meaning the
  // process is gone, counts as not alive.
  if (close_paren == std::string::npos || close_paren + 2 >= stat.size()) return false;
  return stat[close_paren + 2] != 'Z' && stat[close_paren + 2] != 'X';
}

}  // namespace e2e
