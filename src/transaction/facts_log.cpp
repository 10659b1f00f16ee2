#include "transaction/facts_log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace vexlon::transaction {
namespace {

using Word = std::atomic_ref<int64_t>;

int64_t DurationWord(const std::optional<util::Duration>& d) { return d ? d->count() + 1 : 0; }

constexpr uint32_t kCountMax = (uint32_t{1} << 24) - 1;
constexpr int64_t kCountsMask = ~int64_t{0xffff};  // the two counts in the bits word
constexpr int64_t kOutcomeMask = int64_t{0xff00};

int64_t Counts(uint32_t transmission, uint32_t transmissions) {
  return static_cast<int64_t>(std::min(transmission, kCountMax)) << 16 |
         static_cast<int64_t>(std::min(transmissions, kCountMax)) << 40;
}
int64_t ChecksWord(const PacketChecks& c) {
  return static_cast<int64_t>(c.authenticator) | static_cast<int64_t>(c.message_authenticator) << 8 |
         static_cast<int64_t>(c.warnings) << 16;
}
std::optional<util::Duration> WordDuration(int64_t w) {
  return w == 0 ? std::nullopt : std::optional<util::Duration>(util::Duration(w - 1));
}

}  // namespace

void FactsLog::FreeWords::operator()(int64_t* words) const { std::free(words); }

FactsLog::FactsLog(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
  // Zeroed pages from the kernel: untouched until a packet lands in them.
  auto* words = static_cast<int64_t*>(std::calloc(capacity_ * kWords, sizeof(int64_t)));
  if (words == nullptr) throw std::bad_alloc();
  words_.reset(words);
}

void FactsLog::Put(int64_t number, const PacketFacts& facts) {
  int64_t* slot = &words_[static_cast<size_t>(number) % capacity_ * kWords];
  // Marked empty first, so a reader that finds the old number on both sides
  // of its read cannot have read these words half written: the exchange keeps
  // the stores below after it, and each of them is a release, so a reader that
  // reads one of them also sees the slot marked empty when it looks again.
  // (No fences: ThreadSanitizer cannot follow them.)
  Word(slot[0]).exchange(0, std::memory_order_acq_rel);
  Word(slot[1]).store(facts.related + 1, std::memory_order_release);
  Word(slot[2]).store(DurationWord(facts.latency), std::memory_order_release);
  Word(slot[3]).store(DurationWord(facts.latency_last), std::memory_order_release);
  Word(slot[4]).store(static_cast<int64_t>(facts.role) | static_cast<int64_t>(facts.outcome) << 8 |
                          Counts(facts.transmission, facts.transmissions),
                      std::memory_order_release);
  Word(slot[5]).store(facts.answer + 1, std::memory_order_release);
  Word(slot[6]).store(ChecksWord(facts.checks), std::memory_order_release);
  Word(slot[0]).store(number + 1, std::memory_order_release);
}

void FactsLog::SetTransmissions(int64_t number, uint32_t transmissions) {
  int64_t* slot = &words_[static_cast<size_t>(number) % capacity_ * kWords];
  if (Word(slot[0]).load(std::memory_order_relaxed) != number + 1) return;  // gone from the log
  const int64_t bits = Word(slot[4]).load(std::memory_order_relaxed);
  const auto transmission = static_cast<uint32_t>((bits >> 16) & kCountMax);
  Word(slot[4]).store((bits & ~kCountsMask) | Counts(transmission, transmissions), std::memory_order_release);
}

void FactsLog::SetOutcome(int64_t number, const Transaction& tx) {
  int64_t* slot = &words_[static_cast<size_t>(number) % capacity_ * kWords];
  if (Word(slot[0]).load(std::memory_order_relaxed) != number + 1) return;  // gone from the log
  // The other words first: a reader that sees the outcome sees them too.
  Word(slot[2]).store(DurationWord(tx.Latency()), std::memory_order_release);
  Word(slot[3]).store(DurationWord(tx.LatencyLast()), std::memory_order_release);
  Word(slot[5]).store(tx.outcome == Outcome::Answered ? tx.response + 1 : 0, std::memory_order_release);
  const int64_t bits = Word(slot[4]).load(std::memory_order_relaxed);
  const auto transmission = static_cast<uint32_t>((bits >> 16) & kCountMax);
  Word(slot[4]).store((bits & ~(kCountsMask | kOutcomeMask)) | static_cast<int64_t>(tx.outcome) << 8 |
                          Counts(transmission, tx.transmissions),
                      std::memory_order_release);
}

std::optional<PacketFacts> FactsLog::Get(int64_t number) const {
  if (number < 0) return std::nullopt;
  int64_t* slot = &words_[static_cast<size_t>(number) % capacity_ * kWords];
  if (Word(slot[0]).load(std::memory_order_acquire) != number + 1) return std::nullopt;
  const int64_t bits = Word(slot[4]).load(std::memory_order_acquire);
  PacketFacts facts;
  // Acquire loads: the check of the number below stays after them.
  facts.related = Word(slot[1]).load(std::memory_order_acquire) - 1;
  facts.latency = WordDuration(Word(slot[2]).load(std::memory_order_acquire));
  facts.latency_last = WordDuration(Word(slot[3]).load(std::memory_order_acquire));
  facts.answer = Word(slot[5]).load(std::memory_order_acquire) - 1;
  const int64_t checks = Word(slot[6]).load(std::memory_order_acquire);
  if (Word(slot[0]).load(std::memory_order_relaxed) != number + 1) return std::nullopt;
  facts.role = static_cast<Role>(bits & 0xff);
  facts.outcome = static_cast<Outcome>((bits >> 8) & 0xff);
  facts.transmission = static_cast<uint32_t>((bits >> 16) & kCountMax);
  facts.transmissions = static_cast<uint32_t>((bits >> 40) & kCountMax);
  facts.checks.authenticator = static_cast<Verdict>(checks & 0xff);
  facts.checks.message_authenticator = static_cast<Verdict>((checks >> 8) & 0xff);
  facts.checks.warnings = static_cast<uint8_t>((checks >> 16) & 0xff);
  return facts;
}

}  // namespace vexlon::transaction
