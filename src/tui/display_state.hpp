#pragma once
// What the main page lists, guarded by the App lock: the active filter, the
// counters, the display list and the selection. The consumer task, the refresh
// task and the interface thread share it; every access takes `mu` for one
// short step and never waits for the interface thread while holding it.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "buffer/ring_buffer.hpp"
#include "filter/filter.hpp"
#include "radius/packet.hpp"

namespace vexlon::tui {

struct DisplayState {
  mutable std::mutex mu;
  filter::FilterPtr filter;  // none: every packet matches
  std::string filter_expr;
  uint64_t total_packets = 0;
  uint64_t matched_packets = 0;
  // Table row r shows display_packets[r - 1]. Bounded as the store is, by
  // count and by bytes: the store forgets its oldest packets, and so does the
  // list, so neither a long run nor large packets keep evicted packets alive.
  std::deque<radius::PacketRef> display_packets;
  size_t display_limit = SIZE_MAX;
  size_t display_bytes = 0;  // buffer::StoredBytes of the listed packets
  size_t display_byte_budget = SIZE_MAX;
  int64_t selected_idx = 0;
  bool paused = false;
  bool focus_detail = false;
  std::string capture_error;  // set once when the capture source fails
  bool source_ended = false;  // the source ran out of input: a capture file read to its end
  // Names in the active filter that the dictionary does not know (they match
  // nothing), as a hint for the status line; empty when there are none.
  std::string unknown_names;

  // Appends a listed packet, dropping the oldest listed ones beyond the
  // bounds; the newest is always kept (mu held).
  void AppendLocked(const radius::PacketRef& packet) {
    display_packets.push_back(packet);
    display_bytes += buffer::StoredBytes(*packet);
    while (display_packets.size() > 1 &&
           (display_packets.size() > display_limit || display_bytes > display_byte_budget)) {
      display_bytes -= buffer::StoredBytes(*display_packets.front());
      display_packets.pop_front();
    }
  }
};

}  // namespace vexlon::tui
