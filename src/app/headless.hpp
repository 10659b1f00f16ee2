#pragma once
// The headless run: the live feed takes every packet from the queue into the
// store, and every packet the filter accepts is written to standard output in
// the chosen format.
#include <memory>
#include <stop_token>

#include "buffer/ring_buffer.hpp"
#include "capture/source.hpp"
#include "config/config.hpp"
#include "filter/filter.hpp"
#include "metrics/recorder.hpp"
#include "output/writer.hpp"
#include "radius/dictionary.hpp"
#include "util/error.hpp"

namespace vexlon::app {

// Runs until stop is requested, a write fails, or the source has finished
// (source_done) and every packet it queued is written; prints the summary to
// standard error on every return after the formatter was made. mirrored: the
// packets come through the UDP mirror (requests and answers pair by sender).
// live_clock: the source stamps packets as they arrive (feed::FeedOptions).
// metrics: counts for the metrics endpoint (sessions are then correlated too).
// dict: the dictionaries, for the hidden vendor attributes --reveal-passwords
// decrypts (without, only the RFC's own).
util::Status RunHeadless(std::stop_token stop, const config::Config& settings, filter::FilterPtr filter,
                         buffer::RingBuffer& ring, capture::PacketQueue& queue, output::Writer& out,
                         std::stop_token source_done = {}, bool mirrored = false, bool live_clock = false,
                         metrics::Recorder* metrics = nullptr, const radius::Dictionary* dict = nullptr);

}  // namespace vexlon::app
