// The detail file follower on real files: what it reads, when it hands a
// record on, and how it ends.
#include "capture/detail_file.hpp"
#include "capture/detail_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "radius/embedded.hpp"
#include "support/log_capture.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"
#include "util/log.hpp"

namespace vexlon::capture {
namespace {

using namespace std::chrono_literals;

// Appends text to a file the way a server's writer does (O_APPEND).
void Append(const std::filesystem::path& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

class DetailFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dict = radius::LoadEmbeddedDictionaries().release(); }
  static void TearDownTestSuite() {
    delete dict;
    dict = nullptr;
  }

  void SetUp() override {
    path_ = dir_.path() / "detail-20240305";
    Append(path_, "");
  }

  void TearDown() override {
    // A test that cares how the follower ended has already stopped it and looked.
    (void)Stop();
  }

  // Runs the follower on its own thread, as the capture task does, and waits
  // until it has opened the file and taken its starting position.
  void Start(const std::filesystem::path& path, size_t queue_capacity = kPacketQueueCapacity) {
    StartThread(path, queue_capacity);
    ASSERT_TRUE(testing::WaitForStop(source_->Ready())) << "follower did not start";
    EXPECT_TRUE(log_.Has("Detail file reader started")) << "logged by the time it is ready";
  }
  void StartThread(const std::filesystem::path& path, size_t queue_capacity) {
    queue_ = std::make_unique<PacketQueue>(queue_capacity);
    source_ = NewDetailFile(path.string());
    thread_ = std::thread([this] { result_ = source_->Start(stop_.get_token(), decoder_, *queue_); });
  }

  util::Status Stop() {
    if (thread_.joinable()) {
      stop_.request_stop();
      thread_.join();
    }
    return result_.value_or(util::Status());
  }

  bool WaitForLog(std::string_view text, std::chrono::milliseconds timeout = 5s) { return log_.WaitFor(text, timeout); }
  bool LogHas(std::string_view text) const { return log_.Has(text); }

  // The next n packets, or fewer when they do not come in time.
  std::vector<radius::PacketRef> Packets(size_t n, std::chrono::milliseconds timeout = 5s) {
    return testing::PopN(*queue_, n, timeout);
  }

  // True when no packet arrives for a while (longer than a few pauses). An
  // absence has no event to wait for: watching for the while is the check.
  bool Quiet(std::chrono::milliseconds wait = 350ms) {
    std::this_thread::sleep_for(wait);
    return queue_->Size() == 0;
  }

  static radius::Dictionary* dict;
  testing::LogCapture log_;  // first: it outlives the follower
  radius::Decoder decoder_{*dict};
  testing::TempDir dir_;
  std::filesystem::path path_;
  std::unique_ptr<PacketQueue> queue_;
  std::unique_ptr<DetailFile> source_;
  std::stop_source stop_;
  std::thread thread_;
  std::optional<util::Status> result_;
};

radius::Dictionary* DetailFileTest::dict = nullptr;

constexpr std::string_view kStartRecord =
    "Tue Mar  5 14:03:09 2024\n"
    "\tUser-Name = \"bob\"\n"
    "\tAcct-Status-Type = Start\n"
    "\tAcct-Session-Id = \"sess-1\"\n"
    "\tNAS-IP-Address = 10.0.0.1\n"
    "\n";

TEST_F(DetailFileTest, NameTypeAndConstructionTouchNothing) {
  auto source = NewDetailFile("/nonexistent/radacct/detail");
  EXPECT_EQ(source->Name(), "detail file /nonexistent/radacct/detail");
  EXPECT_EQ(source->Type(), "detail");
  std::unique_ptr<Source> as_source = NewDetailFile("x");
  EXPECT_EQ(as_source->Type(), "detail");
}

TEST_F(DetailFileTest, MissingFileFailsWithoutLogging) {
  auto missing = dir_.path() / "missing";
  PacketQueue queue(10);
  auto status = NewDetailFile(missing.string())->Start(stop_.get_token(), decoder_, queue);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Message(), "opening detail file \"" + missing.string() + "\": open " + missing.string() +
                                          ": no such file or directory");
  EXPECT_NE(status.error().Find(util::ErrorKind::NotFound), nullptr);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DetailFileTest, ReadErrorEndsTheRun) {
  // A directory opens but cannot be read.
  PacketQueue queue(10);
  auto status = NewDetailFile(dir_.path().string())->Start(stop_.get_token(), decoder_, queue);
  ASSERT_FALSE(status.has_value());
  // The reason depends on the file system ("is a directory", "invalid argument").
  EXPECT_TRUE(status.error().Message().starts_with("reading detail file: read " + dir_.path().string() + ": "))
      << status.error().Message();
}

TEST_F(DetailFileTest, ReadsOnlyWhatIsAppendedAndHandsOnAtTheEmptyLine) {
  Append(path_, kStartRecord);  // already there: not read
  Start(path_);
  EXPECT_TRUE(LogHas("path=" + path_.string()));

  Append(path_,
         "Tue Mar  5 14:05:00 2024\n"
         "\tUser-Name = \"alice\"\n"
         "\tAcct-Status-Type = Interim-Update\n");
  EXPECT_TRUE(Quiet()) << "a record is handed on only when the line after it arrives";
  Append(path_, "\n");
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  const auto& p = packets[0];
  EXPECT_EQ(p->Code(), radius::code::kAccountingRequest);
  EXPECT_EQ(p->Time().RFC3339(), "2024-03-05T14:05:00Z");
  EXPECT_EQ(p->GetString("User-Name"), "alice");
  EXPECT_EQ(p->GetString("Acct-Status-Type"), "Interim-Update");
  EXPECT_TRUE(Quiet());
  EXPECT_TRUE(Stop().has_value());
}

TEST_F(DetailFileTest, HeaderLineEndsTheRecordBeforeIt) {
  Start(path_);
  Append(path_,
         "Tue Mar  5 14:03:09 2024\n"
         "\tUser-Name = \"first\"\n"
         "Tue Mar  5 14:04:10 2024\n"
         "\tUser-Name = \"second\"\n"
         "\tTimestamp = 1709647500\n"
         "\n"
         "\tUser-Name = \"headless\"\n"
         "\n");
  auto packets = Packets(3);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "first");
  EXPECT_EQ(packets[0]->Time().RFC3339(), "2024-03-05T14:03:09Z");
  EXPECT_EQ(packets[1]->GetString("User-Name"), "second");
  EXPECT_EQ(packets[1]->Time().UnixSeconds(), 1709647500);  // the Timestamp line wins over the header
  // A record without a header takes the time of the last header seen.
  EXPECT_EQ(packets[2]->GetString("User-Name"), "headless");
  EXPECT_EQ(packets[2]->Time().RFC3339(), "2024-03-05T14:04:10Z");
}

TEST_F(DetailFileTest, RecordBeforeAnyHeaderHasTheZeroTime) {
  Start(path_);
  Append(path_, "\n\n\tUser-Name = \"early\"\n\n");
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0]->Time().IsZero());
  EXPECT_TRUE(Quiet()) << "empty lines alone make no packets";
}

TEST_F(DetailFileTest, UnfinishedLineIsHeldBackUntilCompleted) {
  Start(path_);
  Append(path_, "Tue Mar  5 14:03:09 2024\r\n\tUser-Na");
  EXPECT_TRUE(Quiet());  // several pauses at the end of the file with a line half written
  Append(path_, "me = \"bo");
  EXPECT_TRUE(Quiet(150ms));
  Append(path_, "b\"\r\n\tAcct-Status-Type = Stop\r\n\r\n");
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  auto attrs = packets[0]->Attributes();
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[0].Name(), "User-Name");
  EXPECT_EQ(attrs[0].StringValue(), "bob");
  EXPECT_EQ(attrs[1].StringValue(), "Stop");
}

TEST_F(DetailFileTest, LinesLongerThanTheReadBufferAndOverlongLines) {
  Start(path_);
  std::string long_value(3 * TailReader::kBufferSize + 17, 'x');
  std::string overlong(TailReader::kMaxLineLength + 10, 'y');
  Append(path_, "Tue Mar  5 14:03:09 2024\n\tUser-Name = \"" + long_value + "\"\n\tReply-Message = \"" + overlong +
                    "\"\n\tNAS-Port = 3\n\n");
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), long_value);
  EXPECT_EQ(packets[0]->Get("Reply-Message"), nullptr) << "an overlong line is dropped whole";
  EXPECT_EQ(packets[0]->GetString("NAS-Port"), "3");
}

TEST_F(DetailFileTest, TruncatedFileIsReadAgainFromItsBeginning) {
  Start(path_);
  Append(path_, kStartRecord);
  ASSERT_EQ(Packets(1).size(), 1u);
  // What logrotate's copytruncate does: the file is cut to nothing and the
  // server goes on appending.
  ASSERT_EQ(::truncate(path_.c_str(), 0), 0);
  Append(path_, "Tue Mar  5 15:00:00 2024\n\tUser-Name = \"after\"\n\n");
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "after");
  EXPECT_TRUE(LogHas("Detail file truncated, reading from beginning"));
}

TEST_F(DetailFileTest, ReplacedFileIsFinishedThenReadFromItsBeginning) {
  Start(path_);
  Append(path_, kStartRecord);
  ASSERT_EQ(Packets(1).size(), 1u);
  // Rotation by renaming: the old file keeps its last record, a new one takes the path.
  auto rotated = dir_.path() / "detail-20240305.1";
  Append(path_, "Tue Mar  5 15:00:00 2024\n\tUser-Name = \"last-in-old\"\n\n");
  std::filesystem::rename(path_, rotated);
  Append(path_, "Tue Mar  5 15:00:01 2024\n\tUser-Name = \"first-in-new\"\n\n");
  auto packets = Packets(2);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "last-in-old");
  EXPECT_EQ(packets[1]->GetString("User-Name"), "first-in-new");
  EXPECT_TRUE(WaitForLog("Detail file replaced"));
  // From now on the new file is the one followed.
  Append(rotated, "Tue Mar  5 15:00:02 2024\n\tUser-Name = \"late-in-old\"\n\n");
  Append(path_, "Tue Mar  5 15:00:03 2024\n\tUser-Name = \"second-in-new\"\n\n");
  packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "second-in-new");
}

TEST_F(DetailFileTest, MovedFileWithNothingAtThePathIsStillRead) {
  Start(path_);
  auto moved = dir_.path() / "moved";
  std::filesystem::rename(path_, moved);
  EXPECT_TRUE(Quiet(250ms));
  Append(moved, kStartRecord);
  auto packets = Packets(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "bob");
}

TEST_F(DetailFileTest, PipeIsReadFromItsBeginningAfterAWarning) {
  auto fifo = dir_.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  StartThread(fifo, 10);
  int writer = ::open(fifo.c_str(), O_WRONLY);  // pairs with the follower's open
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, kStartRecord.data(), kStartRecord.size()), static_cast<ssize_t>(kStartRecord.size()));
  auto packets = Packets(1);
  ::close(writer);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->GetString("User-Name"), "bob");
  EXPECT_TRUE(LogHas("WARN Failed to seek to end, reading from beginning error="));
  EXPECT_TRUE(LogHas("illegal seek"));
  EXPECT_TRUE(Stop().has_value());
}

TEST_F(DetailFileTest, CancellationEndsAnIdleFollowerWithinAPause) {
  Start(path_);
  Append(path_, "Tue Mar  5 14:03:09 2024\n\tUser-Name = \"pending\"\n");
  std::this_thread::sleep_for(150ms);
  auto asked = std::chrono::steady_clock::now();
  auto status = Stop();
  auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(status.has_value());
  EXPECT_LT(took, DetailFile::kPollInterval + 400ms);
  EXPECT_EQ(queue_->Size(), 0u) << "the pending record is dropped";
}

TEST_F(DetailFileTest, CancellationEndsAWaitForRoomInTheQueue) {
  Start(path_, 1);
  for (int i = 0; i < 3; ++i) Append(path_, kStartRecord);
  // The queue is full and the follower waits for room with the second record.
  ASSERT_TRUE(testing::Eventually([&] { return queue_->Size() == 1 && queue_->WaitingProducers() == 1; }));
  EXPECT_TRUE(Stop().has_value());
  EXPECT_EQ(queue_->Size(), 1u);
}

TEST_F(DetailFileTest, FullQueueLosesNothing) {
  Start(path_, 2);
  std::string records;
  for (int i = 0; i < 200; ++i) {
    records += "Tue Mar  5 14:03:09 2024\n\tAcct-Session-Id = \"s" + std::to_string(i) + "\"\n\n";
  }
  Append(path_, records);
  auto packets = Packets(200);
  ASSERT_EQ(packets.size(), 200u);
  for (size_t i = 0; i < 200; ++i) EXPECT_EQ(packets[i]->GetString("Acct-Session-Id"), "s" + std::to_string(i));
}

TEST_F(DetailFileTest, OversizedRecordIsCutWithOneWarning) {
  Start(path_);
  const size_t lines = DetailFile::kMaxRecordLines + 1000;
  std::string record = "Tue Mar  5 14:03:09 2024\n";
  for (size_t i = 0; i < lines; ++i) record += "\tAcct-Session-Id = \"s" + std::to_string(i) + "\"\n";
  record += "\n";
  // A record of few but long lines is cut by its bytes.
  std::string wide = "Tue Mar  5 14:03:09 2024\n";
  const std::string long_value(60000, 'x');
  for (int i = 0; i < 10; ++i) wide += "\tReply-Message = \"" + long_value + "\"\n";
  wide += "\n";
  Append(path_, record + wide + std::string(kStartRecord));
  auto packets = Packets(3);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0]->Attributes().size(), DetailFile::kMaxRecordLines);
  EXPECT_EQ(packets[0]->GetString("Acct-Session-Id"), "s0");
  EXPECT_LE(packets[1]->Attributes().size(), DetailFile::kMaxRecordBytes / long_value.size());
  EXPECT_GE(packets[1]->Attributes().size(), 1u);
  EXPECT_EQ(packets[2]->GetString("User-Name"), "bob") << "the next record is whole again";
  EXPECT_EQ(log_.Count("WARN Detail record too large, dropping the rest of it"), 2u)
      << "one line for each record that was cut";
}

// Whatever the path names, a stop ends the follower at once.
TEST_F(DetailFileTest, StopsPromptlyOnFilesThatNeverEndALine) {
  auto zero = dir_.path() / "zero";
  std::filesystem::create_symlink("/dev/zero", zero);
  Start(zero);
  std::this_thread::sleep_for(100ms);  // deep inside the endless line by now
  auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Stop().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  EXPECT_EQ(queue_->Size(), 0u);
}

TEST_F(DetailFileTest, FifoWithoutWriterDoesNotBlockTheStart) {
  auto fifo = dir_.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  StartThread(fifo, 10);
  const bool started = testing::WaitForStop(source_->Ready(), 2s);
  if (!started) {
    // Blocked in open(): a writer lets it go, so the test can end.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(started) << "open() waited for a writer";
  auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Stop().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

}  // namespace
}  // namespace vexlon::capture
