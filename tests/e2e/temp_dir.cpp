/*
 * Creates a uniquely named directory per test with mkdtemp and removes it with its contents in the
 * destructor. Path, Write and Read build names below it. The free WriteFile and ReadFile do the
 * file work, and failures become non-fatal gtest failures rather than exceptions.
 */
#include "e2e/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

std::string CurrentTestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test, for example in a global environment, the name falls back to "e2e".
  if (!info) return "e2e";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Anything but letters, digits, '.' and '_' becomes '_', so "Suite/Param.Case#1" gives
    // "Suite_Param.Case_1", usable as one path component.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
  }
  return name.substr(0, 100);
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/korvelin-" +
                      CurrentTestName() + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so templ holds the real path afterwards. On failure
  // path_ stays empty, and the destructor then does nothing.
  if (mkdtemp(&templ[0]) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << std::strerror(errno);
    return;
  }
  // mkdtemp creates the directory with mode 0700; opening it to 0755 lets a child running under
  // another uid enter it.
  chmod(templ.c_str(), 0755);
  path_ = templ;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  if (std::getenv("KORVELIN_E2E_KEEP")) {
    std::fprintf(stderr, "e2e: kept %s\n", path_.c_str());
    return;
  }
  std::error_code ignored;
  // The error_code overload keeps a removal failure from throwing out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& content, mode_t mode) const {
  std::string path = Path(name);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) ADD_FAILURE() << "cannot create the directory of " << path << ": " << error.message();
  WriteFile(path, content, mode);
  return path;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(Path(name)); }

bool WriteFile(const std::string& path, const std::string& content, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // Checked after close, so an error from the final flush is caught too.
  if (!out) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    return false;
  }
  if (chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "cannot chmod " << path << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields "", so pollers can wait for contents to appear.
  if (!in) return std::string();
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace e2e
