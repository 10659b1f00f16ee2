#pragma once
// Follows a FreeRADIUS accounting detail file: reads the records the server
// appends (a header line with the date, one "Name = value" line per attribute,
// an empty line), makes each into a packet typed through the dictionary, and
// hands it to the packet queue.
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "capture/source.hpp"

namespace vexlon::capture {

class DetailFile : public Source {
 public:
  // How long the follower waits at the end of the file before reading again.
  static constexpr auto kPollInterval = std::chrono::milliseconds(100);
  // The most of one record that is kept. A RADIUS packet holds at most about
  // two thousand attributes in 4096 bytes, so a real record stays far below.
  static constexpr size_t kMaxRecordLines = 4096;
  static constexpr size_t kMaxRecordBytes = 256 * 1024;

  // Where reading begins: at the end (--detail follows what the server appends
  // from now on) or at the beginning (a file given to read is read whole, then
  // followed).
  enum class StartAt { kEnd, kBeginning };

  explicit DetailFile(std::string path, StartAt start = StartAt::kEnd) : path_(std::move(path)), start_(start) {}

  std::string Name() const override { return "detail file " + path_; }
  // With kEnd, reads only what is appended after the start (from the beginning
  // when the file cannot seek, such as a pipe). A truncated file is read again from its
  // beginning; a file replaced at the path is finished, then the new one is
  // read from its beginning. Returns success once stop is requested.
  util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) override;
  std::string Type() const override { return "detail"; }
  // Records are text: there is no datagram to write to a capture file.
  bool HasDatagrams() const override { return false; }

  const std::string& Path() const { return path_; }
  // Stopped once Start has opened the file and taken its starting position
  // (when "Detail file reader started" is logged): whatever a writer appends
  // from then on is read. For whoever writes the file and must not write
  // before the follower looks.
  std::stop_token Ready() const { return ready_.get_token(); }

 private:
  std::string path_;
  StartAt start_;
  std::stop_source ready_;
};

// Only stores the path; nothing is opened until Start.
inline std::unique_ptr<DetailFile> NewDetailFile(std::string path,
                                                 DetailFile::StartAt start = DetailFile::StartAt::kEnd) {
  return std::make_unique<DetailFile>(std::move(path), start);
}

}  // namespace vexlon::capture
