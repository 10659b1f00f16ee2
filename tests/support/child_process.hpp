#pragma once
// A program run by a test while the test goes on: its standard output and error
// are collected as they come, the test can wait for a text to appear, and the
// program is stopped with SIGTERM (SIGKILL if it does not end) at the latest when
// the object goes away. Header-only: the support sources are listed one by one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vexlon::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  // Starts argv[0] (a path) with standard input from /dev/null. When log_path is
  // given, output and error go to that file instead of being collected.
  bool Start(const std::vector<std::string>& argv, const std::string& log_path = "") {
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if (log_path.empty() && (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int devnull = ::open("/dev/null", O_RDONLY);
      ::dup2(devnull, 0);
      if (log_path.empty()) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
      } else {
        int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    if (log_path.empty()) {
      ::close(out_pipe[1]);
      ::close(err_pipe[1]);
      out_fd_ = out_pipe[0];
      err_fd_ = err_pipe[0];
    }
    return true;
  }

  // Collects what arrived within timeout; true as soon as done(out, err) holds.
  bool WaitFor(const std::function<bool(const std::string& out, const std::string& err)>& done,
               std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done(out_, err_)) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!Collect(static_cast<int>(std::min<int64_t>(left.count(), 50))) && !Running()) return done(out_, err_);
    }
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return false;
    }
    return r == 0;
  }

  // Sends SIGTERM, waits up to five seconds (then SIGKILL), collects the rest
  // of the output and returns the exit status (128 + signal when killed).
  int Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Running() && std::chrono::steady_clock::now() < deadline) Collect(20);
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = 128 + SIGKILL;
        pid_ = -1;
      }
    }
    while (Collect(0)) {
    }
    for (int* fd : {&out_fd_, &err_fd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    return status_;
  }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  int status() const { return status_; }

 private:
  // Reads what is there (waiting up to wait_ms); false when nothing was read.
  bool Collect(int wait_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0) {
      if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
      return false;
    }
    if (::poll(fds, 2, wait_ms) <= 0) return false;
    bool got = false;
    for (auto& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      int& fd = p.fd == out_fd_ ? out_fd_ : err_fd_;
      if (n <= 0) {
        ::close(fd);
        fd = -1;
        continue;
      }
      (p.fd == out_fd_ ? out_ : err_).append(buf, static_cast<size_t>(n));
      got = true;
    }
    return got;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  int status_ = -1;
  std::string out_, err_;
};

}  // namespace vexlon::testing
