#pragma once
// Reads the lines a writer appends to a file. A line the writer has not
// finished yet is held back until its line feed arrives, and a file that is
// truncated or replaced under the reader (log rotation) is noticed, so what the
// writer puts into the new content is read rather than waited for at an old
// position.
#include <sys/types.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::capture {

class TailReader {
 public:
  // Bytes taken from the file per read.
  static constexpr size_t kBufferSize = 4096;
  // A line longer than this is dropped whole: no writer of detail files makes
  // one, and holding it would let one stray file exhaust memory.
  static constexpr size_t kMaxLineLength = 1 << 20;

  TailReader() = default;
  TailReader(const TailReader&) = delete;
  TailReader& operator=(const TailReader&) = delete;

  // "open <path>: <reason>" on failure.
  util::Status Open(const std::string& path);
  // Moves to the end, so only what is appended from now on is read.
  util::Status SeekToEnd();
  void Close();

  enum class Outcome { kLine, kEndOfFile, kError, kStopped };
  // The next whole line without its trailing carriage returns and line feed;
  // the view lives until the next call. kEndOfFile when nothing more has been
  // written (a started line stays held back); kError sets error; kStopped
  // when stop was requested before the line was complete.
  Outcome Next(std::string_view& line, util::Error& error, const std::stop_token& stop = {});

  enum class Change { kNone, kTruncated, kReplaced };
  // Called at the end of the file: notices a file cut shorter than what was
  // read (the reader starts again at its beginning) or a different file now
  // at the path (the reader finishes the old one, then reads the new one from
  // its beginning). A moved file with nothing new at its path is still read.
  Change Recheck();

 private:
  bool SwitchToNext();
  void DropBuffered();

  std::string path_;
  util::UniqueFd fd_;
  util::UniqueFd next_fd_;  // the file that replaced this one, read once this one is drained
  bool regular_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  uint64_t position_ = 0;  // bytes read from the file
  char buf_[kBufferSize];
  size_t begin_ = 0, end_ = 0;
  std::string carry_;  // a line read only in part
  bool line_in_carry_ = false;
  bool discarding_ = false;  // inside a line that grew too long
};

}  // namespace vexlon::capture
