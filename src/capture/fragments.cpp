#include "capture/fragments.hpp"

#include <algorithm>
#include <cstring>

namespace vexlon::capture {

FragmentReassembler::PartialDatagram* FragmentReassembler::Find(const FragmentKey& key) {
  for (auto& p : pending_) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

void FragmentReassembler::Drop(size_t index) {
  held_bytes_ -= pending_[index].bytes.size();
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
}

void FragmentReassembler::Expire(int64_t now) {
  // Oldest first: the expired ones are a prefix.
  size_t n = 0;
  while (n < pending_.size() && now - pending_[n].first_seen > kTimeoutNanos) ++n;
  for (size_t i = 0; i < n; ++i) held_bytes_ -= pending_[i].bytes.size();
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  expired_ += n;
}

void FragmentReassembler::MakeRoom(size_t bytes, const FragmentKey& keep) {
  // Gives up the oldest datagrams, never the one that is growing.
  size_t i = 0;
  while (held_bytes_ + bytes > kMaxHeldBytes && i < pending_.size()) {
    if (pending_[i].key == keep) {
      ++i;
      continue;
    }
    Drop(i);
    ++expired_;
  }
}

FragmentReassembler::Outcome FragmentReassembler::Add(const FragmentKey& key, const Fragment& fragment, int64_t now,
                                                      std::span<const uint8_t>& out, uint8_t& next_header) {
  Expire(now);
  const size_t begin = fragment.offset;
  const size_t end = begin + fragment.data.size();
  PartialDatagram* p = Find(key);
  auto drop_this = [&](Outcome why) {
    if (p != nullptr) Drop(static_cast<size_t>(p - pending_.data()));
    return why;
  };
  if (end > kMaxDatagram) return drop_this(Outcome::kTooLarge);

  if (p == nullptr) {
    if (pending_.size() >= kMaxPending) {
      Drop(0);
      ++expired_;
    }
    pending_.push_back(PartialDatagram{key, now, {}, {}, 0, false, 0});
    p = &pending_.back();
  }

  // The end of the datagram is fixed by the last fragment; nothing may lie
  // beyond it, and a second last fragment must agree.
  if (!fragment.more) {
    if (p->have_last && p->total != end) return drop_this(Outcome::kOverlap);
    if (!p->ranges.empty() && p->ranges.back().second > end) return drop_this(Outcome::kOverlap);
    p->have_last = true;
    p->total = static_cast<uint32_t>(end);
  } else if (p->have_last && end > p->total) {
    return drop_this(Outcome::kOverlap);
  }

  // Bytes already held where this fragment lands must be the same bytes.
  bool all_held = !fragment.data.empty();
  size_t covered = 0;
  for (auto [rb, re] : p->ranges) {
    const size_t lo = std::max<size_t>(rb, begin);
    const size_t hi = std::min<size_t>(re, end);
    if (lo >= hi) continue;
    if (std::memcmp(p->bytes.data() + lo, fragment.data.data() + (lo - begin), hi - lo) != 0) {
      return drop_this(Outcome::kOverlap);
    }
    covered += hi - lo;
  }
  if (all_held && covered == fragment.data.size()) return Outcome::kDuplicate;

  if (end > p->bytes.size()) {
    const size_t growth = end - p->bytes.size();
    MakeRoom(growth, key);
    // MakeRoom drops only other (older) entries, which moves this one.
    p = Find(key);
    if (held_bytes_ + growth > kMaxHeldBytes) return drop_this(Outcome::kTooLarge);
    p->bytes.resize(end);
    held_bytes_ += growth;
  }
  if (!fragment.data.empty()) std::memcpy(p->bytes.data() + begin, fragment.data.data(), fragment.data.size());
  if (begin == 0) p->next_header = fragment.next_header;

  // Merge the new range into the sorted, disjoint list; an empty fragment
  // adds no range (a stray empty one would keep the datagram from completing).
  auto& ranges = p->ranges;
  if (begin == end) return IsComplete(*p) ? Finish(*p, out, next_header) : Outcome::kHeld;
  std::pair<uint32_t, uint32_t> merged{static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
  std::vector<std::pair<uint32_t, uint32_t>> next;
  next.reserve(ranges.size() + 1);
  bool placed = false;
  for (auto r : ranges) {
    if (r.second < merged.first) {
      next.push_back(r);
    } else if (r.first > merged.second) {
      if (!placed) {
        next.push_back(merged);
        placed = true;
      }
      next.push_back(r);
    } else {
      merged.first = std::min(merged.first, r.first);
      merged.second = std::max(merged.second, r.second);
    }
  }
  if (!placed) next.push_back(merged);
  ranges = std::move(next);

  return IsComplete(*p) ? Finish(*p, out, next_header) : Outcome::kHeld;
}

bool FragmentReassembler::IsComplete(const PartialDatagram& p) {
  return p.have_last && p.ranges.size() == 1 && p.ranges[0].first == 0 && p.ranges[0].second == p.total;
}

FragmentReassembler::Outcome FragmentReassembler::Finish(PartialDatagram& p, std::span<const uint8_t>& out,
                                                         uint8_t& next_header) {
  held_bytes_ -= p.bytes.size();
  done_.swap(p.bytes);
  next_header = p.next_header;
  out = done_;
  pending_.erase(pending_.begin() + (&p - pending_.data()));
  return Outcome::kComplete;
}

}  // namespace vexlon::capture
