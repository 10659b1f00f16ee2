#pragma once
// A metric family: a name, its help, and one series per set of label values.
//
// One thread writes (the feed's consumer, or a capture source for its own
// families); the scraper reads at any time without a lock. A series is built
// whole, with its label text, before it is published by one release store of
// the series count, and it never moves or goes away: chunks of series are
// allocated once and kept. Cells are atomics the writer updates with plain
// relaxed loads and stores (it is the only writer, so no read-modify-write is
// needed), so counting costs the consumer no lock and no locked instruction.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexlon::metrics {

enum class Kind : uint8_t { Counter, Gauge, Histogram };

// A series' values. A counter or gauge has one cell; a histogram one per
// bucket (not cumulative; the last above every bound), then the sum of its
// observations in the family's sum unit.
class Series {
 public:
  Series(std::string labels, size_t cells);
  // The label pairs as exposed, without braces: nas="10.0.0.1",code="Access-Request".
  const std::string& Labels() const { return labels_; }
  std::span<const std::atomic<uint64_t>> Cells() const { return {cells_.get(), size_}; }

  // The writer's side: one thread only.
  void Add(uint64_t n = 1, size_t cell = 0) {
    std::atomic<uint64_t>& c = cells_[cell];
    c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  void Set(uint64_t v) { cells_[0].store(v, std::memory_order_relaxed); }
  uint64_t Get(size_t cell = 0) const { return cells_[cell].load(std::memory_order_relaxed); }

 private:
  std::string labels_;
  std::unique_ptr<std::atomic<uint64_t>[]> cells_;
  size_t size_;
};

struct FamilyInfo {
  std::string name;  // a counter's without "_total"
  std::string help;
  Kind kind = Kind::Counter;
  std::vector<std::string> label_names;
  // A histogram's upper bounds, rising, in the exposed unit; its observations
  // are counted in sum units (for example nanoseconds for a family in seconds).
  std::vector<double> bounds;
  double sum_unit = 1;
  // At most this many series; past it every new label set is counted in one
  // series whose labels all read "other".
  size_t max_series = 100000;
};

class Family {
 public:
  explicit Family(FamilyInfo info);
  ~Family();
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const FamilyInfo& Info() const { return info_; }

  // The writer's side. The series for a key the writer chose (distinct label
  // sets, distinct keys), made with values() (one text per label name) the
  // first time the key is seen.
  template <class Values>
  Series& Get(uint64_t key, Values&& values) {
    if (auto it = index_.find(key); it != index_.end()) return *it->second;
    // Once full, a new key costs no label texts.
    if (overflow_ != nullptr) return *overflow_;
    return Make(key, values());
  }
  // The series without labels.
  Series& Only() {
    return Get(0, [] { return std::vector<std::string>{}; });
  }
  // Where an observation of value (in the exposed unit, as the bounds) goes.
  size_t BucketOf(double value) const;
  // Counts one observation in a histogram series: value in sum units.
  void Observe(Series& series, uint64_t value) const;

  // The reader's side, any thread: the series published so far, in the order
  // they were made.
  size_t Published() const { return published_.load(std::memory_order_acquire); }
  const Series& At(size_t i) const;

 private:
  static constexpr size_t kChunk = 512;
  static constexpr size_t kMaxChunks = 512;  // with kChunk, room for 262,144 series

  Series& Make(uint64_t key, const std::vector<std::string>& values);
  Series& Append(std::string labels);

  const FamilyInfo info_;
  size_t cells_;
  std::array<std::atomic<Series*>, kMaxChunks> chunks_{};
  std::atomic<size_t> published_{0};
  // The writer's own.
  std::unordered_map<uint64_t, Series*> index_;
  Series* overflow_ = nullptr;
};

// A label value as exposed: backslash, double quote and line feed escaped.
void AppendEscaped(std::string& out, std::string_view value);

}  // namespace vexlon::metrics
