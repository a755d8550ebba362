// Per-test temporary directories and small file helpers.
#ifndef KORVELIN_TESTS_E2E_TEMP_DIR_H_
#define KORVELIN_TESTS_E2E_TEMP_DIR_H_

#include <sys/types.h>

#include <string>

namespace e2e {

// A fresh directory under $TMPDIR (default /tmp), named after the running
// test, mode 0755 so that a child running as another user can enter it.
// Removed with its contents by the destructor, unless the environment
// variable KORVELIN_E2E_KEEP is set (its path is then printed, for debugging).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Path(const std::string& name) const;
  // Writes a file below the directory (see WriteFile), creating missing
  // directories of a name like "sub/file", and returns its path.
  std::string Write(const std::string& name, const std::string& content, mode_t mode = 0644) const;
  // Reads a file below the directory ("" when missing).
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

// Writes content to path (created or truncated) with the given mode. On
// failure records a non-fatal test failure naming the path and returns false.
bool WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);

// Whole contents of a file; "" when it cannot be read (e.g. not written yet,
// which is what a WaitUntil on its contents wants).
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_TEMP_DIR_H_
