/*
 * Runs the built executable, or any program, as a child process whose output the test reads while
 * it runs, and also provides temporary directories and loopback UDP helpers. Spawn forks and execs
 * the child with standard input from /dev/null, and sends standard output and error to pipes, to
 * /dev/null or to a log file. Pump polls those pipes and a pidfd and appends what it reads to out_
 * and err_; WaitFor, Running and Wait all build on Pump. Reap is the only place that records the
 * exit status and sets waited_. The destructor kills and reaps a child that was never waited for.
 */
#include "support/test_support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vexlon::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash draws a new random
  // name; after 100 clashes the constructor throws.
  for (int i = 0; i < 100; ++i) {
    auto candidate = base / ("vexlon-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal in ec instead of throwing, so the destructor
  // ignores it.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& content) const {
  auto p = path_ / name;
  // Creates the missing parent directories, so name may contain subdirectories such as "a/b.txt".
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << content;
  return p;
}

const std::string& VexlonBinary() {
  static const std::string path = VEXLON_BINARY;
  return path;
}

const std::string& SourceDir() {
  static const std::string path = VEXLON_SOURCE_DIR;
  return path;
}

ProcessResult RunVexlon(const std::vector<std::string>& args, int timeout_ms, const std::vector<std::string>& env) {
  Process proc(args, env);
  return proc.Wait(timeout_ms);
}

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& env, bool stdout_pipe) {
  // argv[0] is the binary's full path, because execve does not search PATH.
  std::vector<std::string> argv{VexlonBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  Spawn(argv, env, stdout_pipe, "");
}

Process::Process(AnyProgram, const std::vector<std::string>& argv, const std::string& log_path) {
  Spawn(argv, {}, true, log_path);
}

std::unique_ptr<Process> Process::Program(const std::vector<std::string>& argv, const std::string& log_path) {
  // new is used here because the AnyProgram constructor is private and make_unique could not call
  // it.
  return std::unique_ptr<Process>(new Process(AnyProgram{}, argv, log_path));
}

void Process::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool stdout_pipe,
                    const std::string& log_path) {
  const bool to_log = !log_path.empty();
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  // With a log file no pipes are made, and without stdout_pipe there is no stdout pipe, so the
  // unused descriptors stay -1. O_CLOEXEC closes the child's copies of the pipe ends at exec; the
  // dup2 copies on 1 and 2 lack that flag and survive.
  if ((!to_log && stdout_pipe && pipe2(out_pipe, O_CLOEXEC) != 0) || (!to_log && pipe2(err_pipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe");
  }
  std::vector<std::string> env_strings;
  // Drops each inherited entry whose "KEY=" prefix matches an extra, then appends the extras; the
  // '=' in the prefix keeps "TZ=UTC" from replacing "TZA=...".
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& extra : env) {
      if (entry.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0) replaced = true;
    }
    if (!replaced) env_strings.push_back(entry);
  }
  for (const auto& extra : env) env_strings.push_back(extra);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    if (to_log) {
      int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 1);
      dup2(log, 2);
    } else {
      dup2(stdout_pipe ? out_pipe[1] : devnull, 1);
      dup2(err_pipe[1], 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // A failed exec ends the child with 127, which Wait reports as the status.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The parent closes the write ends so that a read sees end of file once every process holding
  // them is gone.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  // Lets a wait for the exit poll instead of sleeping between looks.
  exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

Process::~Process() {
  if (!waited_) {
    // Reaps the killed child, so it is not left as a zombie.
    kill(pid_, SIGKILL);
    Wait(2000);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
  if (exit_fd_ >= 0) close(exit_fd_);
}

// Reads what the process wrote, waiting up to timeout_ms for output or for
// its end, whichever comes first.
void Process::Pump(int timeout_ms) {
  // poll ignores negative descriptors, so closed streams and a missing pidfd simply never report.
  // The pidfd wakes the poll when the child ends but is never read.
  pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {exit_fd_, POLLIN, 0}};
  if (poll(fds, 3, timeout_ms) <= 0) return;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[65536];
    ssize_t n = read(fds[i].fd, buf, sizeof buf);
    // End of file or an error closes the stream and sets it to -1, so later polls skip it.
    if (n <= 0) {
      close(fds[i].fd);
      (i == 0 ? out_fd_ : err_fd_) = -1;
      continue;
    }
    (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
  }
}

bool Process::WaitFor(const std::string& needle, bool on_stdout, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    // The buffer is checked first, so text that already arrived returns at once. Reading is done
    // in slices of at most 100 ms, and the wait gives up early once both streams are closed.
    if ((on_stdout ? out_ : err_).find(needle) != std::string::npos) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (out_fd_ < 0 && err_fd_ < 0)) return false;
    Pump(static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
}

bool Process::WaitForStdout(const std::string& needle, int timeout_ms) { return WaitFor(needle, true, timeout_ms); }
bool Process::WaitForStderr(const std::string& needle, int timeout_ms) { return WaitFor(needle, false, timeout_ms); }

void Process::CloseStdout() {
  // No reader of the pipe is left, so the child's next write to standard output fails with a
  // broken pipe.
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

void Process::Signal(int sig) {
  // After the reap the pid may belong to another process, so it is not signalled.
  if (!waited_) kill(pid_, sig);
}

bool Process::Reap(int options) {
  if (waited_) return true;
  int status = 0;
  // With WNOHANG a child that is still running makes waitpid return 0, so Reap returns false.
  if (waitpid(pid_, &status, options) != pid_) return false;
  waited_ = true;
  // Ended: it would only wake every later wait for output at once.
  if (exit_fd_ >= 0) close(exit_fd_);
  exit_fd_ = -1;
  // A normal exit gives its code. A death by signal gives 128 plus the signal, so SIGKILL (9)
  // gives 137.
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool Process::Running() {
  Pump(0);
  return !Reap(WNOHANG);
}

ProcessResult Process::Wait(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool terminated = false;
  // Output is pumped while waiting, so a child writing into a full pipe is not blocked forever.
  while (!Reap(WNOHANG)) {
    Pump(20);
    if (std::chrono::steady_clock::now() > deadline) {
      // Overdue: ask it to end as a user would, then insist.
      kill(pid_, terminated ? SIGKILL : SIGTERM);
      // After the first timeout the next kill is SIGKILL, repeated every 5 s until the reap
      // succeeds.
      terminated = true;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    }
  }
  // After the exit, reading goes on for up to 50 × 20 ms until both pipes reach end of file, since
  // descendants may still hold them open.
  for (int i = 0; i < 50 && (out_fd_ >= 0 || err_fd_ >= 0); ++i) Pump(20);
  result_.out = out_;
  result_.err = err_;
  return result_;
}

// Binding to port 0 lets the kernel choose a port. The socket is closed before returning, so
// another process may take that port first.
int FreeUDPPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

int HoldUDPPort(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Returns -1 both when socket fails and when bind fails.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendUDP(int port, const std::vector<std::vector<uint8_t>>& datagrams) {
  // The socket is never bound, so the kernel gives it a source port at the first sendto and every
  // datagram shares that port.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const auto& d : datagrams) {
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  close(fd);
}

}  // namespace vexlon::testing
