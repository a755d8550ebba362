#include "e2e/fixture.h"

#include <cstdio>

namespace e2e {

namespace {

std::string Tail(const std::string& text, size_t max) {
  return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

std::string BaseName(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Process* Test::Start(ProcessOptions options) {
  if (options.argv.empty()) {
    ADD_FAILURE() << "Start: empty argv";
    return nullptr;
  }
  std::string stem = BaseName(options.argv[0]) + "." + std::to_string(processes_.size());
  if (options.stdout_path.empty()) options.stdout_path = dir_.Path(stem + ".stdout");
  if (options.stderr_path.empty()) options.stderr_path = dir_.Path(stem + ".stderr");
  // The daemon's embedded SNMP agent reads its configuration and keeps its persistent data in
  // the test's directory, never in /etc/snmp or /var/lib/snmp, and loads no MIB modules.
  options.env.emplace("SNMPCONFPATH", dir_.Path("snmp-conf"));
  options.env.emplace("SNMP_PERSISTENT_DIR", dir_.Path("snmp-persist"));
  options.env.emplace("MIBS", "");
  auto process = std::make_unique<Process>();
  std::string error;
  if (!process->Start(options, &error)) {
    ADD_FAILURE() << "cannot start " << options.argv[0] << ": " << error;
    return nullptr;
  }
  processes_.push_back(std::move(process));
  return processes_.back().get();
}

void Test::TearDown() {
  for (auto& process : processes_) {
    // Reap first so the report says how it really ended, then kill the rest.
    process->IsRunning();
    std::string status = process->Describe();
    process->Kill();
    // The sanitizer builds run every program under test instrumented: a report
    // fails the test, also when the program ran on or the report came after the
    // test's last check.
    const std::string err = process->Stderr();
    for (const char* report : {"Sanitizer:", "runtime error:"}) {
      EXPECT_EQ(err.find(report), std::string::npos)
          << process->options().argv[0] << " reported \"" << report << "\"";
    }
    if (HasFailure()) {
      std::fprintf(stderr, "---- %s: %s\n---- stdout:\n%s\n---- stderr:\n%s\n",
                   process->options().argv[0].c_str(), status.c_str(),
                   Tail(process->Stdout(), 4000).c_str(), Tail(process->Stderr(), 4000).c_str());
    }
  }
  processes_.clear();
}

}  // namespace e2e
