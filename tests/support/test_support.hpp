#pragma once
// Helpers shared by the tests: temporary directories and running the real executable.
#include <filesystem>
#include <memory>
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

// The vexlon executable of this build.
const std::string& VexlonBinary();
// The source tree, for files tests compare with (golden screens).
const std::string& SourceDir();

// Runs the vexlon executable with args, standard input from /dev/null, waiting at
// most timeout_ms before sending SIGTERM. env entries ("KEY=value") are added to
// (or replace entries in) the current environment.
ProcessResult RunVexlon(const std::vector<std::string>& args, int timeout_ms = 10000,
                        const std::vector<std::string>& env = {});

}  // namespace vexlon::testing

namespace vexlon::testing {

// A running program whose output the test reads as it comes.
class Process {
 public:
  // The vexlon executable with args; stdout_pipe false sends standard output
  // to /dev/null.
  explicit Process(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   bool stdout_pipe = true);
  // Any program (argv[0] is its path). With a log_path, standard output and
  // error are appended to that file instead of being collected.
  static std::unique_ptr<Process> Program(const std::vector<std::string>& argv, const std::string& log_path = "");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads until `needle` has appeared on the stream or timeout_ms passed.
  bool WaitForStdout(const std::string& needle, int timeout_ms = 5000);
  bool WaitForStderr(const std::string& needle, int timeout_ms = 5000);
  // Closes the reading end of standard output (a reader that goes away).
  void CloseStdout();
  void Signal(int sig);
  bool Running();
  // Waits for the exit (SIGTERM after timeout_ms, SIGKILL 5 s later) and collects
  // the rest of the output.
  ProcessResult Wait(int timeout_ms = 10000);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  struct AnyProgram {};
  Process(AnyProgram, const std::vector<std::string>& argv, const std::string& log_path);
  void Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool stdout_pipe,
             const std::string& log_path);
  bool WaitFor(const std::string& needle, bool on_stdout, int timeout_ms);
  void Pump(int timeout_ms);
  // Collects the exit status if the process has ended (waitpid options).
  bool Reap(int options);

  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int exit_fd_ = -1;  // a pidfd: readable once the process has ended
  std::string out_, err_;
  bool waited_ = false;
  ProcessResult result_;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
int FreeUDPPort();
// A UDP socket bound to 127.0.0.1:port, so that a receiver cannot bind it;
// -1 when the port could not be taken. The caller closes it.
int HoldUDPPort(int port);
// Sends each datagram to 127.0.0.1:port from one socket.
void SendUDP(int port, const std::vector<std::vector<uint8_t>>& datagrams);

}  // namespace vexlon::testing
