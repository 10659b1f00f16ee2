#include "capture/detail_file.hpp"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/detail_record.hpp"
#include "capture/detail_tail.hpp"
#include "capture/detail_timestamp.hpp"
#include "util/log.hpp"
#include "util/sleep.hpp"
#include "util/text.hpp"

namespace vexlon::capture {
namespace {

// The lines of the record being read, kept in one reused buffer, up to a cap:
// a header followed by endless attribute lines and no empty line would
// otherwise grow without bound and end as one huge packet.
class PendingRecord {
 public:
  // False, keeping nothing, once the record holds kMaxRecordLines lines or
  // the line would take it past kMaxRecordBytes.
  bool Add(std::string_view line) {
    if (spans_.size() >= DetailFile::kMaxRecordLines || text_.size() + line.size() > DetailFile::kMaxRecordBytes) {
      return false;
    }
    spans_.emplace_back(text_.size(), line.size());
    text_.append(line);
    return true;
  }
  bool Empty() const { return spans_.empty(); }
  std::span<const std::string_view> Lines() {
    views_.clear();
    for (auto [off, len] : spans_) views_.emplace_back(text_.data() + off, len);
    return views_;
  }
  void Clear() {
    spans_.clear();
    text_.clear();
  }

 private:
  std::string text_;
  std::vector<std::pair<size_t, size_t>> spans_;
  std::vector<std::string_view> views_;
};

}  // namespace

util::Status DetailFile::Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) {
  TailReader reader;
  if (auto opened = reader.Open(path_); !opened) {
    return util::Wrap("opening detail file " + util::Quote(path_), opened.error());
  }
  if (start_ == StartAt::kEnd) {
    if (auto sought = reader.SeekToEnd(); !sought) {
      util::log::Warn("Failed to seek to end, reading from beginning", {{"error", sought.error().Message()}});
    }
  }
  // Only now: a writer that waits for this line (or for Ready) knows that
  // what it appends next is read.
  util::log::Info("Detail file reader started", {{"path", path_}});
  ready_.request_stop();

  DetailRecordParser parser(*decoder.Dict);
  PendingRecord pending;
  bool cut = false;             // the pending record lost lines to the cap
  util::Timestamp record_time;  // of the last header seen; the zero time before the first

  // Makes the pending record into a packet and offers it to the queue; false
  // when the run was cancelled while waiting for room.
  auto hand_on = [&]() -> bool {
    cut = false;
    if (pending.Empty()) return true;
    auto packet = parser.Parse(pending.Lines(), record_time);
    pending.Clear();
    return !packet || queue.Push(std::move(*packet), stop);
  };

  std::string_view line;
  util::Error error;
  while (!stop.stop_requested()) {
    switch (reader.Next(line, error, stop)) {
      case TailReader::Outcome::kLine:
        break;
      case TailReader::Outcome::kStopped:
        return {};
      case TailReader::Outcome::kError:
        return util::Wrap("reading detail file", error);
      case TailReader::Outcome::kEndOfFile:
        switch (reader.Recheck()) {
          case TailReader::Change::kTruncated:
            util::log::Info("Detail file truncated, reading from beginning", {{"path", path_}});
            continue;
          case TailReader::Change::kReplaced:
            util::log::Info("Detail file replaced, reading the new file from beginning", {{"path", path_}});
            continue;
          case TailReader::Change::kNone:
            break;
        }
        // Waits out the pause, or less when the run is cancelled.
        if (!util::SleepFor(stop, kPollInterval)) return {};
        continue;
    }

    if (IsTimestampLine(line)) {
      if (!hand_on()) return {};
      record_time = ParseDetailTimestamp(line);
    } else if (!line.empty()) {
      if (!pending.Add(line) && !cut) {
        cut = true;
        util::log::Warn("Detail record too large, dropping the rest of it",
                        {{"path", path_},
                         {"max_lines", std::to_string(kMaxRecordLines)},
                         {"max_bytes", std::to_string(kMaxRecordBytes)}});
      }
    } else if (!hand_on()) {
      return {};
    }
  }
  return {};
}

}  // namespace vexlon::capture
