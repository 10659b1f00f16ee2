/*
 * Stores a family's series for one writer and lock-free readers. Append constructs a series in
 * place in a chunk and publishes it by raising the count. Make builds the label text and files the
 * series in the writer's index, or as the shared overflow series. At reads a published series.
 * BucketOf and Observe count histogram observations, and the destructor tears down every published
 * series.
 */
#include "metrics/family.hpp"

#include <algorithm>
#include <memory>

namespace vexlon::metrics {

Series::Series(std::string labels, size_t cells)
    : labels_(std::move(labels)), cells_(std::make_unique<std::atomic<uint64_t>[]>(cells)), size_(cells) {}

Family::Family(FamilyInfo info)
    : info_(std::move(info)), cells_(info_.kind == Kind::Histogram ? info_.bounds.size() + 2 : 1) {}

Family::~Family() {
  const size_t n = published_.load(std::memory_order_acquire);
  for (size_t c = 0; c < kMaxChunks; ++c) {
    Series* chunk = chunks_[c].load(std::memory_order_relaxed);
    // Chunks are filled in order, so the first null one ends the walk.
    if (chunk == nullptr) break;
    // The last chunk may be partly filled: with 600 series, chunk 1 destroys 88.
    const size_t in_chunk = std::min(kChunk, n - c * kChunk);
    std::destroy_n(chunk, in_chunk);
    std::allocator<Series>().deallocate(chunk, kChunk);
  }
}

const Series& Family::At(size_t i) const { return chunks_[i / kChunk].load(std::memory_order_acquire)[i % kChunk]; }

Series& Family::Append(std::string labels) {
  // Only the writer stores published_, so a relaxed read of its own value suffices.
  const size_t i = published_.load(std::memory_order_relaxed);
  Series* chunk = chunks_[i / kChunk].load(std::memory_order_relaxed);
  if (chunk == nullptr) {
    chunk = std::allocator<Series>().allocate(kChunk);
    // The chunk pointer is released before the count, so a reader that sees the new count also
    // sees the chunk.
    chunks_[i / kChunk].store(chunk, std::memory_order_release);
  }
  Series* series = std::construct_at(chunk + i % kChunk, std::move(labels), cells_);
  published_.store(i + 1, std::memory_order_release);
  return *series;
}

Series& Family::Make(uint64_t key, const std::vector<std::string>& values) {
  // One slot is held back for the overflow series. With max_series 3, two keys get their own
  // series, the third new key makes the overflow series, and every later new key shares it.
  const size_t limit = std::min(info_.max_series, kChunk * kMaxChunks - 1);
  const bool full = published_.load(std::memory_order_relaxed) + (overflow_ == nullptr ? 1 : 0) >= limit;
  if (full && overflow_ != nullptr) return *overflow_;
  std::string labels;
  for (size_t i = 0; i < info_.label_names.size(); ++i) {
    if (i > 0) labels += ',';
    labels += info_.label_names[i];
    labels += "=\"";
    AppendEscaped(labels, full ? std::string_view("other") : std::string_view(values[i]));
    labels += '"';
  }
  Series& series = Append(std::move(labels));
  // Past the limit every new key shares the one series of "other"s; keys seen
  // before keep theirs.
  if (full) {
    overflow_ = &series;
  } else {
    index_.emplace(key, &series);
  }
  return series;
}

size_t Family::BucketOf(double value) const {
  const auto& b = info_.bounds;
  // lower_bound makes each bound inclusive. With bounds 0.1 and 1, a value of 1 goes to bucket 1,
  // and 1.5 goes to bucket 2, the one above every bound.
  return static_cast<size_t>(std::lower_bound(b.begin(), b.end(), value) - b.begin());
}

void Family::Observe(Series& series, uint64_t value) const {
  // The bucket is chosen from the value scaled to the exposed unit, while the sum cell adds the
  // raw value in sum units.
  series.Add(1, BucketOf(static_cast<double>(value) / info_.sum_unit));
  series.Add(value, cells_ - 1);
}

void AppendEscaped(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace vexlon::metrics
