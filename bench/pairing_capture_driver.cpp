// Writes the traffic the pairing benchmarks read (pairing_traffic.hpp) as a
// classic pcap of Ethernet frames, for runs of the executable itself:
//
//   pairing_capture_driver <file>
#include <cstdio>
#include <fstream>

#include "pairing_traffic.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  using namespace vexlon;
  const bench::Traffic traffic(bench::kExchanges);
  std::ofstream out(argv[1], std::ios::binary);
  out << testing::PcapFile(1, bench::CaptureFrames(traffic));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu packets\n", traffic.Datagrams().size());
  return 0;
}
