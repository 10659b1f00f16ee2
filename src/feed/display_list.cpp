#include "feed/display_list.hpp"

#include <algorithm>

#include "buffer/ring_buffer.hpp"

namespace vexlon::feed {

void DisplayList::Append(int64_t number, radius::PacketRef packet) {
  const size_t stored_bytes = buffer::StoredBytes(*packet);
  Append(number, std::move(packet), stored_bytes);
}

void DisplayList::Append(int64_t number, radius::PacketRef packet, size_t stored_bytes) {
  bytes_ += stored_bytes;
  entries_.push_back(Listed{number, std::move(packet)});
  while (entries_.size() > 1 && (entries_.size() > max_count_ || bytes_ > max_bytes_)) {
    bytes_ -= buffer::StoredBytes(*entries_.front().packet);
    entries_.pop_front();
    ++shed_;
  }
}

int64_t DisplayList::IndexOf(int64_t number) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), number,
                             [](const Listed& entry, int64_t n) { return entry.number < n; });
  if (it == entries_.end() || it->number != number) return -1;
  return it - entries_.begin();
}

}  // namespace vexlon::feed
