#pragma once
// What the two packet-capture sources (an interface, a capture file) share:
// each captured frame is parsed down to its UDP datagram, kept when the
// capture selection wants it, decoded with the capture's time and addresses,
// handed to the recorder, and collected for the queue. Frames that are not
// RADIUS, are cut short or are broken are counted and skipped.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/capture_selection.hpp"
#include "capture/frame_parser.hpp"
#include "capture/source.hpp"
#include "radius/decoder.hpp"

namespace vexlon::capture {

struct CaptureCounts {
  uint64_t frames = 0;
  uint64_t radius = 0;       // packets decoded and handed on
  uint64_t not_radius = 0;   // not IP/UDP, or UDP on other ports
  uint64_t truncated = 0;    // cut by the capture's snap length
  uint64_t malformed = 0;    // broken headers, and fragments given up as overlapping or too large
  uint64_t undecodable = 0;  // UDP on a RADIUS port that is no RADIUS packet
  uint64_t fragments = 0;    // fragments taken in for reassembly
};

class PcapIngest {
 public:
  PcapIngest(int32_t link_type, const CaptureSelection& selection, const radius::Decoder& decoder,
             DatagramRecorder* recorder, CaptureHealth* health = nullptr);

  // One captured frame (its bytes as captured). A recorder failure is returned;
  // everything else about the frame is counted.
  util::Status Frame(int64_t seconds, int64_t nanos, std::span<const uint8_t> bytes);

  // The packets decoded since the last call, to be queued in this order.
  std::vector<radius::PacketRef>& Ready() { return ready_; }
  const CaptureCounts& Counts() const { return counts_; }
  // Datagrams whose fragments never all arrived: timed out, pushed out by the
  // bounds, or still waiting when the capture ended.
  uint64_t IncompleteDatagrams() const {
    return parser_.Fragments().Expired() + parser_.Fragments().PendingDatagrams();
  }

  // The INFO line that ends a capture: the file or interface, then the counts;
  // a live capture adds what the kernel and the interface dropped.
  struct LiveDrops {
    uint64_t kernel = 0;
    uint64_t interface = 0;
  };
  void LogCounts(std::string_view message, std::string_view source_key, std::string_view source,
                 std::optional<LiveDrops> drops = std::nullopt) const;

 private:
  const util::Timestamp& TimeOf(int64_t seconds, int64_t nanos);

  FrameParser parser_;
  const CaptureSelection& selection_;
  const radius::Decoder& decoder_;
  DatagramRecorder* recorder_;
  CaptureHealth* health_;
  CaptureCounts counts_;
  std::vector<radius::PacketRef> ready_;
  // The local zone is looked up once per second of capture time.
  int64_t zone_second_ = INT64_MIN;
  util::Timestamp zone_;
  util::Timestamp time_;
};

}  // namespace vexlon::capture
