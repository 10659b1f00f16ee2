/*
 * Frame runs each frame through the FrameParser, the selection's port check and the decoder. It
 * tallies every outcome in counts_ and appends decoded packets to ready_, which the caller drains
 * through Ready(). The parser and its fragment state live as long as the PcapIngest, so a datagram
 * can complete across several Frame calls. TimeOf stamps each packet with local-zone time, and
 * LogCounts writes the summary when a capture ends.
 */
#include "capture/pcap_ingest.hpp"

#include "util/log.hpp"

namespace vexlon::capture {

PcapIngest::PcapIngest(int32_t link_type, const CaptureSelection& selection, const radius::Decoder& decoder,
                       DatagramRecorder* recorder, CaptureHealth* health)
    : parser_(link_type), selection_(selection), decoder_(decoder), recorder_(recorder), health_(health) {
  // Leaves room for a batch of packets before the vector has to reallocate.
  ready_.reserve(256);
}

const util::Timestamp& PcapIngest::TimeOf(int64_t seconds, int64_t nanos) {
  // The zone is looked up only when the second changes: frames at 1000.1 s and 1000.9 s share one
  // lookup.
  if (seconds != zone_second_) {
    zone_ = util::Timestamp::FromUnixLocal(seconds, 0);
    zone_second_ = seconds;
  }
  // Combines the nanoseconds with the offset and zone cached for the whole second.
  time_ = util::Timestamp::InZone(seconds * 1000000000 + nanos, zone_.UTCOffset(), zone_.Zone());
  return time_;
}

util::Status PcapIngest::Frame(int64_t seconds, int64_t nanos, std::span<const uint8_t> bytes) {
  ++counts_.frames;
  UDPDatagram datagram;
  // In nanoseconds: 2 seconds and 500 nanoseconds give 2000000500, the clock that fragment
  // timeouts run on.
  const int64_t at = seconds * 1000000000 + nanos;
  switch (parser_.Parse(bytes, at, datagram)) {
    case FrameOutcome::kDatagram:
      break;
    case FrameOutcome::kFragmentHeld:
      ++counts_.fragments;
      return {};
    case FrameOutcome::kNotUDP:
    // An unsupported link layer is counted with the frames that are not RADIUS.
    case FrameOutcome::kUnsupportedLink:
      ++counts_.not_radius;
      return {};
    case FrameOutcome::kTruncated:
      ++counts_.truncated;
      return {};
    case FrameOutcome::kMalformed:
    case FrameOutcome::kFragmentDropped:
      ++counts_.malformed;
      return {};
  }
  // The port check is applied here whether or not a kernel filter already ran.
  if (!selection_.Accepts(datagram.src_port, datagram.dst_port)) {
    ++counts_.not_radius;
    return {};
  }
  auto packet = decoder_.DecodeCaptured(datagram.payload, datagram.src_ip, datagram.src_port, datagram.dst_ip,
                                        datagram.dst_port, TimeOf(seconds, nanos));
  if (!packet) {
    ++counts_.undecodable;
    if (health_ != nullptr) {
      // The health counter is updated only when the error carries a decode problem.
      if (const auto* problem = radius::DecodeProblemOf(packet.error())) health_->CountUndecodable(problem->reason);
    }
    return {};
  }
  ++counts_.radius;
  if (recorder_ != nullptr) {
    // A recorder failure keeps the packet out of ready_ and is returned to the caller.
    if (auto st = recorder_->Record(**packet); !st) return st;
  }
  ready_.push_back(std::move(*packet));
  return {};
}

void PcapIngest::LogCounts(std::string_view message, std::string_view source_key, std::string_view source,
                           std::optional<LiveDrops> drops) const {
  // The strings are held in this array so that the views in attrs stay valid until Write.
  const std::string n[] = {std::to_string(counts_.frames),
                           std::to_string(counts_.radius),
                           std::to_string(counts_.not_radius),
                           std::to_string(counts_.truncated),
                           std::to_string(counts_.malformed),
                           std::to_string(counts_.undecodable),
                           std::to_string(IncompleteDatagrams()),
                           std::to_string(drops ? drops->kernel : 0),
                           std::to_string(drops ? drops->interface : 0)};
  const util::log::Attr attrs[] = {{source_key, source},
                                   {"frames", n[0]},
                                   {"radius", n[1]},
                                   {"not_radius", n[2]},
                                   {"truncated", n[3]},
                                   {"malformed", n[4]},
                                   {"undecodable", n[5]},
                                   {"incomplete_datagrams", n[6]},
                                   {"dropped_by_kernel", n[7]},
                                   {"dropped_by_interface", n[8]}};
  // Only a live capture has drop counters.
  util::log::Write(util::log::Level::Info, message, std::span(attrs).first(drops ? 10 : 8));
}

}  // namespace vexlon::capture
