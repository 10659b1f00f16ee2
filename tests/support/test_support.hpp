#pragma once
// Helpers shared by the tests: temporary directories and running the real executable.
#include <filesystem>
#include <string>
#include <vector>

namespace vexlon::testing {

// A fresh directory under the system's temporary directory, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes content to name inside the directory and returns the full path.
  std::filesystem::path Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int status = -1;  // exit status, or 128+signal when killed by a signal
  std::string out;
  std::string err;
};

// Runs the vexlon executable with args, standard input from /dev/null, waiting at
// most timeout_ms before sending SIGTERM. env entries ("KEY=value") are added to
// (or replace entries in) the current environment.
ProcessResult RunVexlon(const std::vector<std::string>& args, int timeout_ms = 10000,
                        const std::vector<std::string>& env = {});

}  // namespace vexlon::testing
