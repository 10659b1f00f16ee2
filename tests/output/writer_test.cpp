/*
 * Tests the output writers. BufferedWriter runs over the recording and failing streams; FdWriter
 * runs over pipes, /dev/full and a pseudo-terminal, and one JSON formatter runs over an FdWriter.
 * Pipe owns a descriptor pair, and Drain reads only what has already arrived, so a test can tell
 * exactly what reached the descriptor before and after Flush. IgnoreSigpipe lets a write to a pipe
 * without a reader return an error instead of ending the process.
 */
#include "output/writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "output/formatter.hpp"
#include "output/packets.hpp"

namespace vexlon::output::testing {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int ReadFd() const { return fds_[0]; }
  int WriteFd() const { return fds_[1]; }
  // Setting -1 keeps the destructor from closing the read end a second time.
  void CloseRead() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }
  // Everything readable now, without waiting.
  std::string Drain() {
    int flags = fcntl(fds_[0], F_GETFL);
    // Non-blocking mode makes read fail instead of wait once the pipe is empty, which ends the
    // loop. The original flags are restored afterwards.
    fcntl(fds_[0], F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    fcntl(fds_[0], F_SETFL, flags);
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The process ignores SIGPIPE so that a vanished reader is an error, not death.
class IgnoreSigpipe {
 public:
  // The previous handler is saved and put back in the destructor, so other tests keep the
  // process's normal SIGPIPE behaviour.
  IgnoreSigpipe() { old_ = std::signal(SIGPIPE, SIG_IGN); }
  ~IgnoreSigpipe() { std::signal(SIGPIPE, old_); }

 private:
  void (*old_)(int);
};

// With capacity 8: "abc" and "de" stay held (5). "fghij" fills the buffer to 8, which is written,
// and "ij" is kept. Flush writes the 2. A second Flush writes nothing, giving sizes {8, 2}.
TEST(BufferedWriter, HoldsBytesUntilFullOrFlushed) {
  RecordingWriter under;
  BufferedWriter b(under, 8);
  ASSERT_TRUE(b.Write("abc"));
  ASSERT_TRUE(b.Write("de"));
  EXPECT_TRUE(under.sizes.empty());
  EXPECT_EQ(b.Buffered(), 5u);
  ASSERT_TRUE(b.Write("fghij"));  // fills to 8, writes out, keeps "ij"
  EXPECT_EQ(under.out, "abcdefgh");
  EXPECT_EQ(b.Buffered(), 2u);
  ASSERT_TRUE(b.Flush());
  EXPECT_EQ(under.out, "abcdefghij");
  EXPECT_EQ(under.flushes, 0) << "the stream beneath is not flushed";
  ASSERT_TRUE(b.Flush());
  EXPECT_EQ(under.sizes, (std::vector<size_t>{8, 2}));
}

// A 20-byte write into an empty 8-byte buffer goes out as one write. Once "a" is held, the next
// big write sends "a" first.
TEST(BufferedWriter, LargeWriteGoesStraightThroughWhenEmpty) {
  RecordingWriter under;
  BufferedWriter b(under, 8);
  std::string big(20, 'x');
  ASSERT_TRUE(b.Write(big));
  EXPECT_EQ(under.sizes, (std::vector<size_t>{20}));
  ASSERT_TRUE(b.Write("a"));
  ASSERT_TRUE(b.Write(big));  // keeps order: buffered "a" goes first
  ASSERT_TRUE(b.Flush());
  EXPECT_EQ(under.out, big + "a" + big);
}

// The stream accepts one write. "abcd" fills the 4-byte buffer and goes out, "ef" waits, and Flush
// then fails. The stored error answers every later call without touching the stream again, so
// writes stays at 2.
TEST(BufferedWriter, FirstErrorSticks) {
  FailingWriter under("write x: input/output error", 1);
  BufferedWriter b(under, 4);
  ASSERT_TRUE(b.Write("abcd"));
  ASSERT_TRUE(b.Write("ef"));  // the first block went out
  auto st = b.Flush();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "write x: input/output error");
  for (auto again : {b.Write("z"), b.Flush(), b.Err()}) {
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Message(), "write x: input/output error");
  }
  EXPECT_EQ(under.writes, 2);
  EXPECT_EQ(under.accepted, "abcd");
}

// With a 1024-byte buffer, 300 short lines overflow it several times. Before Flush only whole
// buffers have reached the pipe.
TEST(FdWriter, BuffersUntilFlushAndWritesFloodsInBlocks) {
  Pipe pipe;
  FdWriter w(pipe.WriteFd(), 1024);
  ASSERT_TRUE(w.Write("hello\n"));
  EXPECT_EQ(pipe.Drain(), "");
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(pipe.Drain(), "hello\n");
  std::string flood;
  for (int i = 0; i < 300; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    flood += line;
    ASSERT_TRUE(w.Write(line));
  }
  std::string early = pipe.Drain();
  EXPECT_GE(early.size(), 1024u);
  EXPECT_EQ(early.size() % 1024, 0u) << "only whole buffers before the flush";
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(early + pipe.Drain(), flood);
}

// The read end is closed before anything is written, so the first real write, at Flush, fails. A
// later write larger than the 64-byte buffer reports the same error under the writer's given name.
TEST(FdWriter, VanishedReaderIsAnErrorNamingTheStream) {
  IgnoreSigpipe ignore;
  Pipe pipe;
  FdWriter w(pipe.WriteFd(), "/dev/stdout", 64);
  pipe.CloseRead();
  ASSERT_TRUE(w.Write("buffered"));
  auto st = w.Flush();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "write /dev/stdout: broken pipe");
  auto later = w.Write(std::string(100, 'x'));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().Message(), "write /dev/stdout: broken pipe");
}

TEST(FdWriter, FullDevice) {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  {
    FdWriter w(fd, "/dev/full", 16);
    // Forty bytes exceed the 16-byte buffer, so they reach the device at once and the error comes
    // from this Write.
    auto st = w.Write(std::string(40, 'x'));
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Message(), "write /dev/full: no space left on device");
  }
  close(fd);
}

TEST(FdWriter, DefaultNames) {
  // Descriptors 1 and 2 get fixed names, other numbers get their /dev/fd path, and an explicit
  // name is used as given.
  EXPECT_EQ(FdWriter(1).Name(), "/dev/stdout");
  EXPECT_EQ(FdWriter(2).Name(), "/dev/stderr");
  EXPECT_EQ(FdWriter(9, 16).Name(), "/dev/fd/9");
  EXPECT_EQ(FdWriter(9, "export.json").Name(), "export.json");
}

TEST(FdWriter, DestructorWritesOutTheRestAndLeavesTheDescriptorOpen) {
  Pipe pipe;
  {
    FdWriter w(pipe.WriteFd());
    ASSERT_TRUE(w.Write("tail"));
  }
  EXPECT_EQ(pipe.Drain(), "tail");
  // A successful raw write after the writer is gone shows the descriptor was not closed.
  EXPECT_EQ(write(pipe.WriteFd(), "!", 1), 1);
  EXPECT_EQ(pipe.Drain(), "!");
}

TEST(FdWriter, KnowsWhetherItWritesToATerminal) {
  Pipe pipe;
  EXPECT_FALSE(FdWriter(pipe.WriteFd()).IsTerminal());
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  EXPECT_TRUE(FdWriter(slave).IsTerminal());
  close(slave);
  close(master);
}

// The JSON formatter holds its output until Flush. What then reaches the pipe equals Render's
// output for the same packet.
TEST(FdWriter, HeadlessStyleLoopSeesEachPacketAtTheQueueGap) {
  Pipe pipe;
  FdWriter w(pipe.WriteFd());
  auto f = NewJSONFormatter(w);
  auto p = PacketAt(MarchFifth());
  ASSERT_TRUE(f->WritePacket(*p));
  EXPECT_EQ(pipe.Drain(), "");
  ASSERT_TRUE(f->Flush());
  EXPECT_EQ(pipe.Drain(), Render("json", *p));
}

}  // namespace
}  // namespace vexlon::output::testing
