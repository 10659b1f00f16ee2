// Reassembly of fragmented UDP datagrams through the frame parser: fragments
// in order, out of order, duplicated, overlapping and missing, for IPv4 and
// IPv6, and the bounds that keep a flood of fragments from holding memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "capture/frame_parser.hpp"
#include "support/frames.hpp"

namespace vexlon::capture {
namespace {

using testing::Bytes;

constexpr int32_t kRaw = static_cast<int32_t>(LinkType::kRaw);
// Times passed to Parse and ExpireFragments are nanoseconds; kSecond scales them.
constexpr int64_t kSecond = 1'000'000'000;

// A RADIUS-sized datagram that crosses a 1500-octet MTU twice.
Bytes BigPayload() {
  Bytes b(3000);
  // Each octet depends on its index (i*7+3, mod 256). A piece placed at the wrong offset therefore
  // changes the reassembled bytes and fails the comparison with the original.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

using Fragmenter = std::function<std::vector<Bytes>(const Bytes& payload, size_t chunk, uint32_t id)>;

// Each parameter pairs a fragmenter with the source address the reassembled datagram must report.
// Both families use ports 40000 to 1812; the IPv4 identifier is narrowed to 16 bits while IPv6
// keeps 32.
struct Family {
  std::string name;
  Fragmenter fragment;
  std::string src;
};

const Family kFamilies[] = {
    {"IPv4",
     [](const Bytes& p, size_t chunk, uint32_t id) {
       return testing::IPv4Fragments("192.0.2.10", 40000, "198.51.100.1", 1812, p, chunk, static_cast<uint16_t>(id));
     },
     "192.0.2.10"},
    {"IPv6",
     [](const Bytes& p, size_t chunk, uint32_t id) {
       return testing::IPv6Fragments("2001:db8::10", 40000, "2001:db8::1", 1812, p, chunk, id);
     },
     "2001:db8::10"},
};

class Reassembly : public ::testing::TestWithParam<Family> {
 protected:
  // Feeds the frames in the given order; the outcome of each.
  std::vector<FrameOutcome> Feed(const std::vector<Bytes>& frames, const std::vector<size_t>& order, int64_t at = 0) {
    std::vector<FrameOutcome> out;
    // All frames share one parser and one datagram_. Reassembly state therefore carries across
    // calls, and datagram_ holds whatever the last completing fragment produced.
    for (size_t i : order) out.push_back(parser_.Parse(frames[i], at, datagram_));
    return out;
  }

  // kRaw frames begin at the IP header, with no link layer in front.
  FrameParser parser_{kRaw};
  UDPDatagram datagram_;
};

TEST_P(Reassembly, InOrderAndOutOfOrderGiveTheWholeDatagram) {
  const Bytes payload = BigPayload();
  const auto frames = GetParam().fragment(payload, 1400, 77);
  // 3000 payload octets plus the 8-octet UDP header, cut at 1400, give three fragments. The assert
  // pins that count so indexes 0..2 below are valid.
  ASSERT_EQ(frames.size(), 3u);
  // Every order, including last fragment first, holds the first two fed and completes on the
  // third. Completion leaves nothing pending or held, which is what lets the next order reuse
  // identifier 77 from an empty reassembler.
  for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}}) {
    auto outcomes = Feed(frames, order);
    EXPECT_EQ(outcomes[0], FrameOutcome::kFragmentHeld);
    EXPECT_EQ(outcomes[1], FrameOutcome::kFragmentHeld);
    ASSERT_EQ(outcomes[2], FrameOutcome::kDatagram);
    EXPECT_EQ(Bytes(datagram_.payload.begin(), datagram_.payload.end()), payload);
    EXPECT_EQ(datagram_.src_ip.ToString(), GetParam().src);
    EXPECT_EQ(datagram_.src_port, 40000);
    EXPECT_EQ(datagram_.dst_port, 1812);
    EXPECT_EQ(parser_.Fragments().PendingDatagrams(), 0u);
    EXPECT_EQ(parser_.Fragments().HeldBytes(), 0u);
  }
}

TEST_P(Reassembly, ADuplicatedFragmentIsIgnored) {
  const Bytes payload = BigPayload();
  const auto frames = GetParam().fragment(payload, 1400, 78);
  // The second copy of each fragment is held again, not dropped, and the datagram still completes
  // on fragment 2 with the original bytes.
  auto outcomes = Feed(frames, {0, 0, 1, 1, 2});
  EXPECT_EQ(outcomes[1], FrameOutcome::kFragmentHeld);
  ASSERT_EQ(outcomes[4], FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(datagram_.payload.begin(), datagram_.payload.end()), payload);
}

TEST_P(Reassembly, OverlapWithTheSameBytesCompletes) {
  const Bytes payload = BigPayload();
  // The same datagram cut two ways: 1400-octet pieces, and 2000-octet pieces
  // whose first overlaps the first 1400 with identical bytes.
  const auto small = GetParam().fragment(payload, 1400, 79);
  const auto large = GetParam().fragment(payload, 2000, 79);
  // large[0] covers all of small[0] and more. Because the shared range agrees, the two merge, and
  // large[1] then fills the rest.
  EXPECT_EQ(parser_.Parse(small[0], 0, datagram_), FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser_.Parse(large[0], 0, datagram_), FrameOutcome::kFragmentHeld);
  ASSERT_EQ(parser_.Parse(large[1], 0, datagram_), FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(datagram_.payload.begin(), datagram_.payload.end()), payload);
}

TEST_P(Reassembly, OverlapWithDifferentBytesDropsTheDatagram) {
  const Bytes payload = BigPayload();
  Bytes forged = payload;
  std::fill(forged.begin() + 1000, forged.begin() + 2000, 0x41);
  const auto good = GetParam().fragment(payload, 1400, 80);
  // bad[0] spans the first 2000 octets, so it overlaps both good[0] and good[1] and disagrees
  // where the payload was altered, octets 1000 to 2000.
  const auto bad = GetParam().fragment(forged, 2000, 80);
  EXPECT_EQ(parser_.Parse(good[0], 0, datagram_), FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser_.Parse(good[1], 0, datagram_), FrameOutcome::kFragmentHeld);
  // Which copy is the real one cannot be told: neither is believed.
  EXPECT_EQ(parser_.Parse(bad[0], 0, datagram_), FrameOutcome::kFragmentDropped);
  // The conflict discards everything held for identifier 80, not only the new fragment.
  EXPECT_EQ(parser_.Fragments().PendingDatagrams(), 0u);
  // The last fragment alone starts a new datagram that never completes.
  EXPECT_EQ(parser_.Parse(good[2], 0, datagram_), FrameOutcome::kFragmentHeld);
}

TEST_P(Reassembly, AMissingFragmentTimesOut) {
  const auto frames = GetParam().fragment(BigPayload(), 1400, 81);
  // Fragments 0 and 2 arrive at 5 s; fragment 1 never does, so the datagram can only wait.
  auto outcomes = Feed(frames, {0, 2}, 5 * kSecond);
  EXPECT_EQ(outcomes, (std::vector<FrameOutcome>{FrameOutcome::kFragmentHeld, FrameOutcome::kFragmentHeld}));
  EXPECT_EQ(parser_.Fragments().PendingDatagrams(), 1u);
  // Expiry is strictly after the timeout: at exactly 5 s plus kTimeoutNanos the datagram survives,
  // and one nanosecond later it is dropped and counted in Expired.
  parser_.ExpireFragments(5 * kSecond + FragmentReassembler::kTimeoutNanos);
  EXPECT_EQ(parser_.Fragments().PendingDatagrams(), 1u) << "not yet past the timeout";
  parser_.ExpireFragments(5 * kSecond + FragmentReassembler::kTimeoutNanos + 1);
  EXPECT_EQ(parser_.Fragments().PendingDatagrams(), 0u);
  EXPECT_EQ(parser_.Fragments().Expired(), 1u);
  EXPECT_EQ(parser_.Fragments().HeldBytes(), 0u);
  // The late fragment finds nothing to complete.
  EXPECT_EQ(parser_.Parse(frames[1], 40 * kSecond, datagram_), FrameOutcome::kFragmentHeld);
}

TEST_P(Reassembly, FragmentsOfDifferentDatagramsStayApart) {
  const Bytes a = BigPayload();
  Bytes b = a;
  std::reverse(b.begin(), b.end());
  const auto fa = GetParam().fragment(a, 1400, 90);
  // Identifiers 90 and 91 keep the datagrams apart. b is a reversed, so the payloads differ at
  // nearly every offset and a piece given to the wrong datagram would show.
  const auto fb = GetParam().fragment(b, 1400, 91);
  EXPECT_EQ(parser_.Parse(fa[0], 0, datagram_), FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser_.Parse(fb[0], 0, datagram_), FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser_.Parse(fb[1], 0, datagram_), FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser_.Parse(fa[1], 0, datagram_), FrameOutcome::kFragmentHeld);
  // fb completes first although fa began first; each datagram is built only from its own
  // fragments.
  ASSERT_EQ(parser_.Parse(fb[2], 0, datagram_), FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(datagram_.payload.begin(), datagram_.payload.end()), b);
  ASSERT_EQ(parser_.Parse(fa[2], 0, datagram_), FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(datagram_.payload.begin(), datagram_.payload.end()), a);
}

TEST_P(Reassembly, ManyIncompleteDatagramsStayWithinTheBounds) {
  // 60000 octets in 1400-octet pieces make about 43 fragments per datagram. Feeding indices 1, 10,
  // 19, 28 and 37 never supplies fragment 0, so none of the 400 datagrams can complete, and only
  // kMaxPending and kMaxHeldBytes keep the table in bounds.
  const Bytes payload(60000, 0x5a);
  for (uint32_t id = 1; id <= 400; ++id) {
    const auto frames = GetParam().fragment(payload, 1400, id);
    // Every fragment but the first: held, never complete.
    for (size_t i = 1; i < frames.size(); i += 9) (void)parser_.Parse(frames[i], id, datagram_);
    ASSERT_LE(parser_.Fragments().PendingDatagrams(), FragmentReassembler::kMaxPending);
    ASSERT_LE(parser_.Fragments().HeldBytes(), FragmentReassembler::kMaxHeldBytes);
  }
  // Some datagrams must have been pushed out to keep the limits, and they are counted in Expired.
  EXPECT_GT(parser_.Fragments().Expired(), 0u);
  // Room is still made for a new datagram, which completes.
  const Bytes small = BigPayload();
  const auto frames = GetParam().fragment(small, 1400, 5000);
  std::vector<FrameOutcome> outcomes;
  // Fed at time 500 after the flood, the three fragments of identifier 5000 still find room and
  // complete.
  for (const auto& f : frames) outcomes.push_back(parser_.Parse(f, 500, datagram_));
  EXPECT_EQ(outcomes.back(), FrameOutcome::kDatagram);
}

TEST(FragmentBounds, ADatagramBeyondTheLargestIsDropped) {
  // The highest fragment offset (8191 units of 8 octets) with 100 octets ends
  // past 65535: no IP datagram can, so the whole datagram is given up.
  const Bytes tail(100, 1);
  const auto v4 = testing::IPv4Fragments("192.0.2.1", 40000, "192.0.2.2", 1812, BigPayload(), 1400, 93);
  const auto v6 = testing::IPv6Fragments("2001:db8::1", 40000, "2001:db8::2", 1812, BigPayload(), 1400, 93);
  // The IPv4 packet carries offset 8191 in its fragment field with no more-fragments flag; the
  // IPv6 one carries 8191*8 octets in a Fragment header (next header 44). Both use identifier 93,
  // the same as the first fragment, so they join its datagram.
  const std::vector<std::pair<Bytes, Bytes>> cases = {
      {v4[0], testing::IPv4Packet("192.0.2.1", "192.0.2.2", 17, tail, 93, 8191)},
      {v6[0], testing::IPv6Packet("2001:db8::1", "2001:db8::2", 44,
                                  testing::Concat({testing::IPv6FragmentHeader(17, 8191 * 8, false, 93), tail}))},
  };
  for (const auto& [first, beyond] : cases) {
    FrameParser parser(kRaw);
    UDPDatagram d;
    EXPECT_EQ(parser.Parse(first, 0, d), FrameOutcome::kFragmentHeld);
    // The whole datagram is given up, including the fragment held before, as the zero pending and
    // held counts confirm.
    EXPECT_EQ(parser.Parse(beyond, 0, d), FrameOutcome::kFragmentDropped);
    EXPECT_EQ(parser.Fragments().PendingDatagrams(), 0u);
    EXPECT_EQ(parser.Fragments().HeldBytes(), 0u);
  }
}

// Each Reassembly test runs once per family, named IPv4 or IPv6 after Family::name.
INSTANTIATE_TEST_SUITE_P(Fragments, Reassembly, ::testing::ValuesIn(kFamilies),
                         [](const auto& test) { return test.param.name; });

TEST(IPv6Reassembly, ExtensionHeadersInTheFragmentablePartAreSkipped) {
  const Bytes payload = BigPayload();
  // Destination options, then UDP, all fragmented.
  const Bytes whole = testing::Concat({testing::IPv6Extension(17, 16), testing::UDPSegment(40000, 1813, payload)});
  FrameParser parser(kRaw);
  UDPDatagram d;
  std::vector<FrameOutcome> outcomes;
  // Offsets step by 1400, a multiple of 8 as fragment offsets require. Each packet carries a
  // hop-by-hop header (outer next header 0) that points to the Fragment header, whose next header
  // 60 names the destination options. The more flag is set on every piece but the last.
  for (size_t off = 0; off < whole.size(); off += 1400) {
    const size_t n = std::min<size_t>(1400, whole.size() - off);
    Bytes part(whole.begin() + static_cast<long>(off), whole.begin() + static_cast<long>(off + n));
    outcomes.push_back(parser.Parse(
        testing::IPv6Packet(
            "2001:db8::10", "2001:db8::1", 0,
            testing::Concat({testing::IPv6Extension(44, 8),
                             testing::IPv6FragmentHeader(60, static_cast<uint32_t>(off), off + n < whole.size(), 5),
                             part})),
        0, d));
  }
  ASSERT_EQ(outcomes.back(), FrameOutcome::kDatagram);
  EXPECT_EQ(d.dst_port, 1813);
  EXPECT_EQ(Bytes(d.payload.begin(), d.payload.end()), payload);
}

TEST(IPv4Reassembly, AnEmptyFragmentChangesNothing) {
  const Bytes payload = BigPayload();
  const auto frames = testing::IPv4Fragments("192.0.2.1", 40000, "192.0.2.2", 1812, payload, 1400, 6);
  FrameParser parser(kRaw);
  UDPDatagram d;
  EXPECT_EQ(parser.Parse(frames[0], 0, d), FrameOutcome::kFragmentHeld);
  // 0x2000 sets the more-fragments flag, and 2000/8 = 250 is the offset in 8-octet units. With no
  // octets, the fragment adds nothing and conflicts with nothing, so the held datagram neither
  // drops nor completes.
  EXPECT_EQ(parser.Parse(testing::IPv4Packet("192.0.2.1", "192.0.2.2", 17, {}, 6, 0x2000 | 2000 / 8), 0, d),
            FrameOutcome::kFragmentHeld);
  EXPECT_EQ(parser.Parse(frames[1], 0, d), FrameOutcome::kFragmentHeld);
  ASSERT_EQ(parser.Parse(frames[2], 0, d), FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(d.payload.begin(), d.payload.end()), payload);
}

TEST(IPv4Reassembly, ADatagramShortOfItsUDPLengthIsMalformed) {
  // Fragments whose UDP header claims more than the fragments hold.
  Bytes segment = testing::UDPSegment(40000, 1812, Bytes(2000, 3));
  // The 2008-octet segment has length 0x07d8; setting the high byte gives 0x10d8, 4312, far beyond
  // the 2008 octets present.
  segment[4] = 0x10;  // length 4096 + ...
  FrameParser parser(kRaw);
  UDPDatagram d;
  Bytes first(segment.begin(), segment.begin() + 1400);
  Bytes rest(segment.begin() + 1400, segment.end());
  // 0x2000 marks offset 0 with more fragments to come; the second piece sits at 1400/8 = 175 with
  // no flag, so together they are complete.
  EXPECT_EQ(parser.Parse(testing::IPv4Packet("192.0.2.1", "192.0.2.2", 17, first, 3, 0x2000), 0, d),
            FrameOutcome::kFragmentHeld);
  // Unfragmented, a UDP length beyond the packet is kTruncated. After reassembly the datagram is
  // known to be whole, so the same shortfall is kMalformed.
  EXPECT_EQ(parser.Parse(testing::IPv4Packet("192.0.2.1", "192.0.2.2", 17, rest, 3, 1400 / 8), 0, d),
            FrameOutcome::kMalformed);
}

}  // namespace
}  // namespace vexlon::capture
