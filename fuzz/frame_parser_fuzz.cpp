// Feeds arbitrary captures to the frame parser: the first octet picks the link
// layer, the rest is a run of frames, each preceded by its length in two
// octets, so that fragments of one datagram meet in the reassembler. Every
// frame must be classified without reading out of bounds, and the reassembler
// must stay within its bounds.
// Links: vexlon_capture
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/frame_parser.hpp"

namespace {

constexpr int32_t kLinks[] = {0, 1, 12, 14, 101, 108, 113, 228, 229, 276};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexlon::capture::FragmentReassembler;
  if (size < 1) return 0;
  vexlon::capture::FrameParser parser(kLinks[data[0] % (sizeof kLinks / sizeof kLinks[0])]);
  size_t pos = 1;
  int64_t now = 0;
  while (pos + 2 <= size) {
    size_t length = (size_t{data[pos]} << 8) | data[pos + 1];
    pos += 2;
    if (length > size - pos) length = size - pos;
    vexlon::capture::UDPDatagram datagram;
    // Time moves a second per frame, so the timeout is reached too.
    now += 1'000'000'000;
    if (parser.Parse({data + pos, length}, now, datagram) == vexlon::capture::FrameOutcome::kDatagram) {
      volatile uint8_t sink = 0;
      for (uint8_t b : datagram.payload) sink = sink ^ b;
      (void)sink;
    }
    if (parser.Fragments().HeldBytes() > FragmentReassembler::kMaxHeldBytes ||
        parser.Fragments().PendingDatagrams() > FragmentReassembler::kMaxPending) {
      std::abort();
    }
    pos += length;
  }
  return 0;
}
