#include "app/headless.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "feed/feed.hpp"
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

util::Status RunHeadless(std::stop_token stop, const config::Config& settings, filter::FilterPtr filter,
                         buffer::RingBuffer& ring, capture::PacketQueue& queue, output::Writer& out,
                         std::stop_token source_done) {
  auto formatter = output::NewFormatter(settings.Format, out);
  if (!formatter) return util::Fail(formatter.error());

  // Nothing here shows sessions, statistics or a list: the feed only stores,
  // counts and hands matching packets to the output.
  feed::FeedOptions options;
  options.keep_list = false;
  options.correlate = false;
  options.aggregate = false;
  options.filter = std::move(filter);
  feed::Feed feed(ring, std::move(options));

  const auto start = std::chrono::steady_clock::now();
  feed::Feed::Hooks hooks;
  hooks.on_listed = [&](const radius::Packet& packet) -> util::Status {
    if (auto st = (*formatter)->WritePacket(packet); !st) return util::Wrap("writing output", st.error());
    return {};
  };
  // When the queue runs empty, the buffered output is pushed out so a reader
  // sees every packet at once.
  hooks.on_idle = [&]() -> util::Status {
    auto flushed = (*formatter)->Flush();
    if (flushed) flushed = out.Flush();
    if (!flushed) return util::Wrap("writing output", flushed.error());
    return {};
  };
  util::Status result = feed.Run(stop, queue, source_done, hooks);
  const feed::FeedStatus counted = feed.Status();
  WriteSummary(counted.total, counted.matched, std::chrono::steady_clock::now() - start);
  // What is still buffered belongs to packets already counted: a reader that
  // cannot take it (gone, or stalled past the shutdown grace) makes the run
  // fail, as it would have a moment earlier.
  auto flushed = (*formatter)->Flush();
  if (flushed) flushed = out.Flush();
  if (result && !flushed) result = util::Wrap("writing output", flushed.error());
  return result;
}

}  // namespace vexlon::app
