#pragma once
// The contract every capture source keeps: it turns an outside feed into decoded
// packets and offers them, one by one, to the run's packet queue.
#include <memory>
#include <stop_token>
#include <string>

#include "capture/capture_health.hpp"
#include "radius/decoder.hpp"
#include "radius/packet.hpp"
#include "util/error.hpp"
#include "util/queue.hpp"

namespace vexlon::capture {

using PacketQueue = util::BoundedQueue<radius::PacketRef>;
inline constexpr size_t kPacketQueueCapacity = 1000;

// Keeps a copy of every datagram a source decodes (--write).
class DatagramRecorder {
 public:
  virtual ~DatagramRecorder() = default;
  virtual util::Status Record(const radius::Packet& packet) = 0;
  // Pushes out what is buffered; sources call it when they go idle and at their end.
  virtual util::Status Flush() = 0;
};

class Source {
 public:
  virtual ~Source() = default;
  // Opens what the source reads, before the run starts: a file that cannot be
  // read or an interface that cannot be captured on ends the program at once,
  // before the interface takes over the terminal. Sources whose failures are
  // part of their running (a port in use) open in Start instead.
  virtual util::Status Open() { return {}; }
  // Shown in the banner, the "Capture error" log line and the status bar.
  virtual std::string Name() const = 0;
  // Runs on the calling thread until stop is requested (returns success) or the
  // source fails (returns the error). Waits for room in the queue rather than
  // dropping a packet; owns and closes what it opens; never closes the queue.
  virtual util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) = 0;
  // A short fixed kind word.
  virtual std::string Type() const = 0;

  // Whether what the source reads are datagrams that a recorder can keep; detail
  // file records are text, with nothing to write to a capture file.
  virtual bool HasDatagrams() const { return true; }
  // Called before Start; the source hands every decoded packet to the recorder
  // before it queues it.
  void SetRecorder(DatagramRecorder* recorder) { recorder_ = recorder; }
  // Called before Start; the source counts there what it could not hand on.
  void SetHealth(CaptureHealth* health) { health_ = health; }

 protected:
  DatagramRecorder* recorder_ = nullptr;
  CaptureHealth* health_ = nullptr;
};

}  // namespace vexlon::capture
