// Owners of descriptors and streams: each descriptor is closed exactly once,
// by whoever holds it last, and a close that fails says so.
#include "util/unique_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "util/unique_file.hpp"

namespace vexlon::util {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read.Reset(fds[0]);
      write.Reset(fds[1]);
    }
  }
  UniqueFd read;
  UniqueFd write;
};

TEST(UniqueFd, CloseReportsAndLeavesNothingToCloseAgain) {
  Pipe p;
  ASSERT_TRUE(p.read.Valid());
  const int fd = p.read.Get();
  EXPECT_EQ(p.read.Close(), 0);
  EXPECT_FALSE(p.read.Valid());
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(p.read.Close(), 0) << "nothing held, nothing to close";
  // A number that names no descriptor: the failure comes back as its errno.
  UniqueFd bogus(INT_MAX);
  EXPECT_EQ(bogus.Close(), EBADF);
  EXPECT_FALSE(bogus.Valid());
}

TEST(UniqueFile, TheStreamTakesTheDescriptorOver) {
  Pipe p;
  const int fd = p.write.Get();
  UniqueFile stream = StreamFromFd(std::move(p.write), "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(p.write.Valid());
  EXPECT_TRUE(IsOpen(fd));
  stream.reset();
  EXPECT_FALSE(IsOpen(fd));
}

TEST(UniqueFile, AStreamThatCannotBeMadeClosesTheDescriptor) {
  Pipe p;
  const int fd = p.read.Get();
  // The read end of a pipe cannot be written.
  errno = 0;
  UniqueFile stream = StreamFromFd(std::move(p.read), "w");
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
}  // namespace vexlon::util
