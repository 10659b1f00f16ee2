// The kernel's limit for the UDP ingest benchmark: receives on a loopback port
// with recvmmsg and only counts, until no datagram has come for two seconds.
//
//   null_receiver_driver <port>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
    return 2;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  // Asks for an 8 MiB receive buffer so bursts wait in the kernel between reads; the kernel may
  // cap the size.
  int rcvbuf = 8 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    perror("bind");
    return 1;
  }
  // Written once the port is bound, and flushed so a reader on a pipe sees it at once.
  std::printf("ready\n");
  std::fflush(stdout);
  constexpr size_t kBatch = 64;
  // Static keeps the 64 × 4096 = 256 KiB of buffers off the stack.
  static std::array<std::array<char, 4096>, kBatch> bufs;
  std::array<iovec, kBatch> iov;
  std::array<mmsghdr, kBatch> msgs;
  long count = 0;
  bool started = false;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    // Waits up to 60 s for the first datagram, then 2 s once any has come; a timeout or poll error
    // ends the count.
    if (poll(&p, 1, started ? 2000 : 60000) <= 0) break;
    for (size_t i = 0; i < kBatch; ++i) {
      iov[i] = {bufs[i].data(), bufs[i].size()};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // MSG_DONTWAIT takes up to 64 ready datagrams without blocking; a negative n only leads back
    // to poll.
    int n = recvmmsg(fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (n > 0) {
      count += n;
      started = true;
    }
  }
  std::printf("received %ld\n", count);
  return 0;
}
