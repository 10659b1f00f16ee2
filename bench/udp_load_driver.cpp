// Load driver for the UDP ingest benchmark: sends an exact number of RADIUS
// datagrams (a realistic Access-Request / Accounting-Request mix) to a loopback
// port at a fixed rate with sendmmsg, then prints how many it sent.
//
//   udp_load_driver <port> <packets> <rate-per-second>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench_packets.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <port> <packets> <rate-per-second>\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const long total = std::atol(argv[2]);
  const double rate = std::atof(argv[3]);
  auto mix = vexlon::bench::PacketMix();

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
    int n = static_cast<int>(std::min<long>(kBatch, total - sent));
    for (int i = 0; i < n; ++i) {
      auto& d = mix[static_cast<size_t>(sent + i) % mix.size()];
      iov[i] = {d.data(), d.size()};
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
  close(fd);
  return 0;
}
