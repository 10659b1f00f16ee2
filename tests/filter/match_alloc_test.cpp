// Counts every allocation of this test program, to show that matching allocates
// nothing: the interactive view re-filters a million packets per keystroke.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "filter/filter.hpp"
#include "filter/sample_packets.hpp"

namespace {
// Every replaced operator new adds to this one counter. Relaxed increments are enough because only
// the count matters, not its ordering against other memory.
std::atomic<long> g_allocations{0};
}  // namespace

// Replacing the global operator new makes every allocation in the program pass through here. A
// zero-byte request asks malloc for 1 byte, because malloc(0) may return null, which would
// otherwise throw bad_alloc for a valid request.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The array form forwards to the scalar form, so each array allocation is counted exactly once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  auto align = static_cast<std::size_t>(a);
  // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up; for
  // example n = 10 with alignment 16 becomes 16.
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// The nothrow forms reuse the throwing form, so each allocation is counted once there, and they
// turn its bad_alloc into nullptr.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return operator new(n, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
  return operator new(n, a, t);
}
// Not inlined, so the compiler does not pair free() with the new-expressions it
// sees at the call sites and warn about a mismatch that is not one.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// Every delete form calls free, which matches the new forms because these get all their memory
// from malloc or aligned_alloc.
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace vexlon::filter {
namespace {

// Each expression is compiled with the sample dictionary and again with a null dictionary. Only
// the matching loop is measured, so compilation may allocate.
TEST(FilterMatch, AllocatesNothing) {
  const auto& samples = testing::Samples();
  const std::string exprs[] = {
      "User-Name contains \"guest\" AND packet.type == Access-Reject",
      "NAS-IP-Address in 10.0.0.0/8",
      "User-Name =~ /^gu/",
      "Reply-Message contains \"ärger\" OR Reply-Message contains \"KELVIN\"",
      "NAS-IP-Address == \"10.0.0.1\" OR Service-Type == Framed-User OR Attr-250 == \"0x0102\"",
      "Framed-IPv6-Address == \"2001::1\" OR Framed-IPv6-Address in 2001::/16",
      "User-Name in [bob, 10.0.0.1, 5] OR NAS-IP-Address in [10.0.0.1]",
      "NOT (Acct-Session-Time > 3600) AND packet.type != Access-Request AND user-name",
  };
  for (const auto& expr : exprs) {
    for (const radius::Dictionary* dict : {static_cast<const radius::Dictionary*>(samples.dict.get()),
                                           static_cast<const radius::Dictionary*>(nullptr)}) {
      auto f = Compile(expr, dict);
      ASSERT_TRUE(f.has_value()) << expr;
      int matched = 0;
      // The count is read after Compile returns, so only the Match calls between the two reads are
      // counted.
      long before = g_allocations.load();
      for (int i = 0; i < 100; ++i) {
        // Runs 100 passes over every sample packet so that an allocation on a rarely taken path
        // still shows up.
        for (const auto& [letter, packet] : samples.packets) matched += (*f)->Match(*packet) ? 1 : 0;
      }
      long after = g_allocations.load();
      EXPECT_EQ(after - before, 0) << expr;
      // This requires at least one match, so each filter must reach its matching paths and the
      // zero count is not just the result of an early reject.
      EXPECT_GT(matched, 0) << expr;
    }
  }
}

// Shows that the replacement operator new is actually used. If the counter never moved, the zero
// in AllocatesNothing would prove nothing.
TEST(FilterMatch, AllocationCounterSeesAllocations) {
  long before = g_allocations.load();
  auto f = Compile("User-Name");
  EXPECT_GT(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace vexlon::filter
