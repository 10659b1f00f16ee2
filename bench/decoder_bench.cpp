// Measures the wire decoder with the full built-in dictionary over a realistic
// traffic mix: an Access-Request of 14 attributes (two of them vendor-specific),
// an Access-Accept with a vendor rate limit, an Accounting-Request of 20
// attributes and an empty Accounting-Response.
//
//  - BM_DecodeMix: datagrams per second on one core (target: 1,500,000/s) and
//    allocations per decoded packet, counted by replacing the global operator
//    new (target: at most one beyond the packet's own; the design makes one,
//    the packet itself).
//  - BM_DecodeOne: the same per packet kind.
//  - BM_StoreMillion: decodes 1,000,000 packets of the mix into the packet
//    store (RingBuffer of 1,000,000) and reports bytes per stored packet (the
//    packet's single allocation plus its ring slot) and the growth of the
//    process's resident set (target: at most 800 MB in all).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/ring_buffer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"

namespace {

// Counts every call through the replaced operator new below. Relaxed order suffices since only
// before/after totals are compared.
std::atomic<uint64_t> g_allocations{0};

// An align of 0 marks the plain forms and falls into the malloc branch.
void* Allocate(size_t size, size_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the check below would treat as failure. One byte avoids that.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, align, size) != 0) {
    p = nullptr;
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// Every global new form funnels into Allocate, so the counter includes allocations by the
// benchmark library and standard containers in this process, not only the decoder's.
void* operator new(size_t size) { return Allocate(size, 0); }
void* operator new[](size_t size) { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return Allocate(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return Allocate(size, static_cast<size_t>(a)); }
// The nothrow forms turn the bad_alloc from Allocate into a null return.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
// Both malloc and posix_memalign memory is released by free, so every delete form ignores its size
// and alignment. Deallocations are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace vexlon::radius;

// Datagram assembly for the mix (code, identifier, length, authenticator, attributes).
class Datagram {
 public:
  // The 20-octet header leaves the length octets 2 and 3 zero until Bytes(). Authenticator octets
  // 4 to 19 are filled with i*37 truncated to eight bits, e.g. i=7 gives 259, stored as 3.
  Datagram(uint8_t code, uint8_t id) : b_(20, 0) {
    b_[0] = code;
    b_[1] = id;
    for (size_t i = 4; i < 20; ++i) b_[i] = static_cast<uint8_t>(i * 37);
  }
  Datagram& Raw(uint8_t type, std::string_view v) {
    b_.push_back(type);
    // The length octet counts the type and length octets too, so values must stay within 253
    // octets to fit.
    b_.push_back(static_cast<uint8_t>(v.size() + 2));
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  Datagram& U32(uint8_t type, uint32_t v) { return Raw(type, Be32(v)); }
  Datagram& IPv4(uint8_t type, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const char ip[4] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
    return Raw(type, std::string_view(ip, 4));
  }
  // Builds a type 26 value: four-octet vendor number, sub-type, sub-length (value + 2), then the
  // value. Vendor(14988, 8, "10M/10M") makes a 13-octet value and a 15-octet attribute.
  Datagram& Vendor(uint32_t vendor, uint8_t sub, std::string_view v) {
    std::string value = Be32(vendor);
    value += static_cast<char>(sub);
    value += static_cast<char>(v.size() + 2);
    value.append(v);
    return Raw(26, value);
  }
  // Works on a copy, so the builder stays unchanged. The header-only Accounting-Response gets
  // length octets 0x00 0x14 (20).
  std::vector<uint8_t> Bytes() const {
    auto out = b_;
    out[2] = static_cast<uint8_t>(out.size() >> 8);
    out[3] = static_cast<uint8_t>(out.size());
    return out;
  }

 private:
  // Most significant octet first, as the wire expects.
  static std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  }
  std::vector<uint8_t> b_;
};

const std::string kAuth16(16, '\x5a');

// Indices 0 to 3 hold Access-Request, Access-Accept, Accounting-Request and Accounting-Response,
// matching the kinds array in BmDecodeOne and the i & 3 rotation.
std::vector<std::vector<uint8_t>> Mix() {
  std::vector<std::vector<uint8_t>> mix;
  mix.push_back(Datagram(1, 101)
                    .Raw(1, "alice@example.net")
                    .Raw(2, kAuth16)
                    .IPv4(4, 192, 0, 2, 10)
                    .U32(5, 1012)
                    .U32(6, 2)
                    .U32(7, 1)
                    .Raw(30, "00-1A-2B-3C-4D-5E:corp")
                    .Raw(31, "00-11-22-33-44-55")
                    .Raw(32, "bras-01.example.net")
                    .U32(61, 15)
                    .Raw(87, "eth0/1/0.100")
                    .Raw(80, kAuth16)
                    .Vendor(9, 1, "client-mac-address=0011.2233.4455")
                    .Vendor(14988, 3, "residential")
                    .Bytes());
  mix.push_back(Datagram(2, 101)
                    .U32(6, 2)
                    .U32(7, 1)
                    .IPv4(8, 100, 64, 12, 34)
                    .U32(27, 86400)
                    .U32(85, 300)
                    .Raw(25, "class-0001")
                    .Vendor(14988, 8, "10M/10M")
                    .Raw(80, kAuth16)
                    .Bytes());
  mix.push_back(Datagram(4, 102)
                    .Raw(1, "alice@example.net")
                    .IPv4(4, 192, 0, 2, 10)
                    .U32(5, 1012)
                    .U32(6, 2)
                    .U32(7, 1)
                    .IPv4(8, 100, 64, 12, 34)
                    .Raw(30, "00-1A-2B-3C-4D-5E:corp")
                    .Raw(31, "00-11-22-33-44-55")
                    .Raw(32, "bras-01.example.net")
                    .U32(40, 3)
                    .U32(41, 0)
                    .U32(42, 123456789)
                    .U32(43, 987654321)
                    .Raw(44, "5F3A00B1-0001")
                    .U32(45, 1)
                    .U32(46, 3600)
                    .U32(47, 150000)
                    .U32(48, 320000)
                    .U32(55, 1700000000)
                    .U32(61, 15)
                    .Bytes());
  mix.push_back(Datagram(5, 102).Bytes());
  return mix;
}

// Decodes each datagram once before timing and marks the run failed with the decoder's message. It
// does not stop at the first failure.
void CheckDecodes(benchmark::State& state, const Decoder& decoder, const std::vector<std::vector<uint8_t>>& mix) {
  for (const auto& d : mix) {
    if (auto r = decoder.Decode(d); !r) state.SkipWithError(r.error().Message().c_str());
  }
}

void BmDecodeMix(benchmark::State& state) {
  // Dictionary and decoder are built before the baseline count, so their allocations stay out of
  // allocs/packet.
  auto dict = LoadEmbeddedDictionaries();
  Decoder decoder(*dict);
  const auto mix = Mix();
  CheckDecodes(state, decoder, mix);
  size_t i = 0;
  uint64_t bytes = 0;
  const uint64_t allocs_before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    // i & 3 cycles 0, 1, 2, 3, so each packet kind is a quarter of the iterations.
    const auto& d = mix[i++ & 3];
    auto r = decoder.Decode(d);
    // Keeps the result observable so the decode is not optimized away. r is destroyed each
    // iteration, freeing the packet.
    benchmark::DoNotOptimize(r);
    bytes += d.size();
  }
  const uint64_t allocs = g_allocations.load(std::memory_order_relaxed) - allocs_before;
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // For example, 4,000,000 allocations over 4,000,000 iterations gives 1.0, the single packet
  // allocation.
  state.counters["allocs/packet"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BmDecodeMix);

void BmDecodeOne(benchmark::State& state) {
  auto dict = LoadEmbeddedDictionaries();
  Decoder decoder(*dict);
  const auto mix = Mix();
  const auto& d = mix[static_cast<size_t>(state.range(0))];
  const char* kinds[] = {"Access-Request", "Access-Accept", "Accounting-Request", "Accounting-Response"};
  // For example "Accounting-Response, 20 octets".
  state.SetLabel(std::string(kinds[state.range(0)]) + ", " + std::to_string(d.size()) + " octets");
  const uint64_t allocs_before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    auto r = decoder.Decode(d);
    benchmark::DoNotOptimize(r);
  }
  const uint64_t allocs = g_allocations.load(std::memory_order_relaxed) - allocs_before;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/packet"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
// Registers four runs, with arguments 0 to 3, one per packet kind.
BENCHMARK(BmDecodeOne)->DenseRange(0, 3);

// Resident set size of this process in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  // The second field of statm is resident pages. If the file cannot be read, both stay 0 and the
  // result is 0.
  statm >> size >> resident;
  // Assumes 4096-byte pages.
  return static_cast<double>(resident) * 4096.0;
}

void BmStoreMillion(benchmark::State& state) {
  constexpr size_t kPackets = 1000000;
  auto dict = LoadEmbeddedDictionaries();
  Decoder decoder(*dict);
  const auto mix = Mix();
  for (auto _ : state) {
    const double rss_before = ResidentBytes();
    // The ring is created after the first reading, so its own memory counts in rss_growth_MB.
    auto ring = std::make_unique<vexlon::buffer::RingBuffer>(kPackets);
    uint64_t packet_bytes = 0;
    for (size_t i = 0; i < kPackets; ++i) {
      auto r = decoder.Decode(mix[i & 3]);
      // Sums each packet's own heap size before the reference is moved into the ring.
      packet_bytes += (*r)->AllocationSize();
      ring->Add(std::move(*r));
    }
    const double rss_after = ResidentBytes();
    // With, say, 300,000,000 packet bytes and an 8-byte PacketRef, (300e6 + 8e6) / 1e6 = 308 bytes
    // per packet.
    const double per_packet =
        static_cast<double>(packet_bytes + kPackets * sizeof(PacketRef)) / static_cast<double>(kPackets);
    state.counters["bytes/packet"] = per_packet;
    // Since kPackets is one million, this equals bytes/packet numerically, read as megabytes.
    state.counters["store_MB"] = per_packet * kPackets / 1e6;
    state.counters["rss_growth_MB"] = (rss_after - rss_before) / 1e6;
    state.counters["rss_total_MB"] = rss_after / 1e6;
    // Freeing a million packets is kept out of the timed figure.
    state.PauseTiming();
    ring.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPackets));
}
// One fill of a million packets, reported in milliseconds.
BENCHMARK(BmStoreMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
