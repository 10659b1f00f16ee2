#pragma once
// The contract every capture source keeps: it turns an outside feed into decoded
// packets and offers them, one by one, to the run's packet queue.
#include <memory>
#include <stop_token>
#include <string>

#include "radius/decoder.hpp"
#include "radius/packet.hpp"
#include "util/error.hpp"
#include "util/queue.hpp"

namespace vexlon::capture {

using PacketQueue = util::BoundedQueue<radius::PacketRef>;
inline constexpr size_t kPacketQueueCapacity = 1000;

class Source {
 public:
  virtual ~Source() = default;
  // Shown in the banner, the "Capture error" log line and the status bar.
  virtual std::string Name() const = 0;
  // Runs on the calling thread until stop is requested (returns success) or the
  // source fails (returns the error). Waits for room in the queue rather than
  // dropping a packet; owns and closes what it opens; never closes the queue.
  virtual util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) = 0;
  // A short fixed kind word.
  virtual std::string Type() const = 0;
};

}  // namespace vexlon::capture
