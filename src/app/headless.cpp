#include "app/headless.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "output/formatter.hpp"
#include "util/duration.hpp"
#include "util/write_all.hpp"

namespace vexlon::app {
namespace {

// Written into a fixed buffer: the summary must come out also when the run
// ends because memory ran out.
void WriteSummary(uint64_t captured, uint64_t matched, std::chrono::steady_clock::duration elapsed) {
  auto exact = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
  auto rounded = std::chrono::round<std::chrono::milliseconds>(exact);
  double seconds = static_cast<double>(exact.count()) / 1e9;
  double pps = seconds > 0 ? static_cast<double>(captured) / seconds : 0.0;
  std::string duration;  // short enough to need no allocation
  try {
    duration = util::FormatDuration(rounded);
  } catch (const std::bad_alloc&) {
  }
  char text[256];
  auto res = fmt::format_to_n(text, sizeof text,
                              "\n--- Vexlon statistics ---\nCaptured: {} packets, Matched: {}, Duration: {} ({:.1f} pps)\n",
                              captured, matched, duration, pps);
  util::WriteAll(STDERR_FILENO, std::string_view(text, std::min(res.size, sizeof text)));
}

}  // namespace

util::Status RunHeadless(std::stop_token stop, const config::Config& settings, const filter::Filter* filter,
                         buffer::RingBuffer& ring, capture::PacketQueue& queue, output::Writer& out,
                         std::stop_token source_done) {
  auto formatter = output::NewFormatter(settings.Format, out);
  if (!formatter) return util::Fail(formatter.error());

  const auto start = std::chrono::steady_clock::now();
  uint64_t captured = 0;
  uint64_t matched = 0;
  util::Status result;
  // Packets are taken in bursts (one lock per burst); when the queue runs
  // empty, the buffered output is pushed out so a reader sees every packet at once.
  constexpr size_t kBurst = 256;
  std::vector<radius::PacketRef> burst;
  burst.reserve(kBurst);
  // The wait for packets also ends when the source finishes, so that the loop
  // can drain what is queued and end.
  std::stop_source wait_over;
  std::stop_callback on_stop(stop, [&wait_over] { wait_over.request_stop(); });
  std::stop_callback on_done(source_done, [&wait_over] { wait_over.request_stop(); });
  try {
    while (!stop.stop_requested()) {
      // Looked at before the queue: the source queued everything before it
      // finished, so once finished, an empty queue means all is written.
      const bool source_finished = source_done.stop_requested();
      queue.TryPopBatch(burst, kBurst);
      if (burst.empty()) {
        auto flushed = (*formatter)->Flush();
        if (flushed) flushed = out.Flush();
        if (!flushed) {
          result = util::Wrap("writing output", flushed.error());
          break;
        }
        if (source_finished) break;
        if (!queue.PopBatch(burst, kBurst, wait_over.get_token())) continue;
      }
      for (auto& ref : burst) {
        // The store keeps the newest packet whatever its budget, so the packet
        // outlives this step without a reference of its own.
        const radius::Packet& packet = *ref;
        ring.Add(std::move(ref));
        ++captured;
        if (filter != nullptr && !filter->Match(packet)) continue;
        ++matched;
        if (auto st = (*formatter)->WritePacket(packet); !st) {
          result = util::Wrap("writing output", st.error());
          break;
        }
      }
      if (!result) break;
    }
  } catch (const std::bad_alloc&) {
    burst.clear();
    result = util::Fail("out of memory");
  }
  WriteSummary(captured, matched, std::chrono::steady_clock::now() - start);
  // What is still buffered belongs to packets already counted: a reader that
  // cannot take it (gone, or stalled past the shutdown grace) makes the run
  // fail, as it would have a moment earlier.
  auto flushed = (*formatter)->Flush();
  if (flushed) flushed = out.Flush();
  if (result && !flushed) result = util::Wrap("writing output", flushed.error());
  return result;
}

}  // namespace vexlon::app
