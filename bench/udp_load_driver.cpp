// Load driver for the UDP ingest benchmark and the soak run: sends an exact
// number of RADIUS datagrams (a realistic Access-Request / Accounting-Request
// mix) to a loopback port at a fixed rate with sendmmsg, then prints how many
// it sent. Optionally a share of them is hostile: malformed datagrams that do
// not decode, and 4096-byte datagrams of empty attributes, the shape that
// costs the most memory once decoded. With --mix subscribers it sends the
// subscriber mix instead (100,000 subscribers, fourteen attributes a packet),
// the traffic that fills the store for the typing benchmark; --names lists
// that mix's User-Name values, one a line, and sends nothing.
//
//   udp_load_driver [--mix standard|subscribers] <port> <packets> <rate-per-second>
//                   [malformed-per-mille [amplifying-per-mille]]
//   udp_load_driver --names
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_packets.hpp"

namespace {

// Datagrams no decoder accepts: too short, a length field that lies, an
// attribute running past the end, an attribute of length 0 or 1.
std::vector<std::vector<uint8_t>> MalformedMix(const std::vector<std::vector<uint8_t>>& good) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& g : good) {
    auto short_one = g;
    short_one.resize(19);
    out.push_back(short_one);
    auto lying = g;
    lying[2] = 0x10;  // says 4096 octets
    lying[3] = 0x00;
    out.push_back(lying);
    if (g.size() > 22) {
      auto overrun = g;
      overrun[21] = 0xff;  // first attribute longer than the packet
      out.push_back(overrun);
      auto zero = g;
      zero[21] = 0;  // first attribute of length 0
      out.push_back(zero);
    }
  }
  return out;
}

std::vector<uint8_t> Amplifying() {
  std::vector<uint8_t> d(4096, 0);
  d[0] = 4;  // Accounting-Request
  d[1] = 1;
  d[2] = 0x10;
  d[3] = 0x00;
  for (size_t off = 20; off + 2 <= d.size(); off += 2) {
    d[off] = 18;  // Reply-Message, empty
    d[off + 1] = 2;
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  if (argc == 2 && std::strcmp(argv[1], "--names") == 0) {
    for (int i = 0; i < vexlon::bench::kSubscribers; ++i) std::printf("%s\n", vexlon::bench::SubscriberName(i).c_str());
    return 0;
  }
  bool subscribers = false;
  if (argc > 2 && std::strcmp(argv[1], "--mix") == 0) {
    subscribers = std::strcmp(argv[2], "subscribers") == 0;
    if (!subscribers && std::strcmp(argv[2], "standard") != 0) {
      std::fprintf(stderr, "unknown mix %s\n", argv[2]);
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr,
                 "usage: %s [--mix standard|subscribers] <port> <packets> <rate-per-second> [malformed-per-mille "
                 "[amplifying-per-mille]]\n       %s --names\n",
                 program, program);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const long total = std::atol(argv[2]);
  const double rate = std::atof(argv[3]);
  const long malformed_per_mille = argc > 4 ? std::atol(argv[4]) : 0;
  const long amplifying_per_mille = argc > 5 ? std::atol(argv[5]) : 0;
  auto mix = subscribers ? vexlon::bench::SubscriberMix() : vexlon::bench::PacketMix();
  auto malformed = MalformedMix(mix);
  const std::vector<uint8_t> amplifying = Amplifying();
  long malformed_sent = 0;
  long amplifying_sent = 0;

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int sndbuf = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);

  constexpr int kBatch = 32;
  std::vector<iovec> iov(kBatch);
  std::vector<mmsghdr> msgs(kBatch);
  const auto start = std::chrono::steady_clock::now();
  long sent = 0;
  while (sent < total) {
    // Pace by batches: wait until the schedule allows the next one.
    auto due = start + std::chrono::duration<double>(static_cast<double>(sent) / rate);
    std::this_thread::sleep_until(due);
    const auto n = static_cast<size_t>(std::min<long>(kBatch, total - sent));
    for (size_t i = 0; i < n; ++i) {
      const long k = sent + static_cast<long>(i);
      const long slot = k % 1000;
      const std::vector<uint8_t>* d = &mix[static_cast<size_t>(k) % mix.size()];
      if (slot < malformed_per_mille) {
        d = &malformed[static_cast<size_t>(k / 1000 + slot) % malformed.size()];
        ++malformed_sent;
      } else if (slot < malformed_per_mille + amplifying_per_mille) {
        d = &amplifying;
        ++amplifying_sent;
      }
      iov[i] = {const_cast<uint8_t*>(d->data()), d->size()};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
      msgs[i].msg_hdr.msg_name = &dst;
      msgs[i].msg_hdr.msg_namelen = sizeof dst;
    }
    int done = sendmmsg(fd, msgs.data(), static_cast<unsigned>(n), 0);
    if (done < 0) {
      perror("sendmmsg");
      return 1;
    }
    sent += done;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sent %ld packets in %.3f s (%.0f pps)\n", sent, secs, static_cast<double>(sent) / secs);
  if (malformed_per_mille > 0 || amplifying_per_mille > 0) {
    std::printf("malformed %ld amplifying %ld\n", malformed_sent, amplifying_sent);
  }
  close(fd);
  return 0;
}
