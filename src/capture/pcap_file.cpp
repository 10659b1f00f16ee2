#include "capture/pcap_file.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <span>

#include "capture/frame_parser.hpp"
#include "capture/pcap_ingest.hpp"
#include "util/log.hpp"
#include "util/open_file.hpp"
#include "util/system_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
#include "util/unique_file.hpp"

namespace vexlon::capture {
namespace {

// Packets queued under one lock.
constexpr size_t kBatch = 256;
constexpr size_t kReadBufferSize = 1 << 20;

// The first four octets of a pcap file (either byte order, micro- or
// nanosecond times) and of a pcapng file's section header block.
bool StartsLikeCapture(std::span<const uint8_t, 4> head) {
  const uint32_t big = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
  const uint32_t little = std::byteswap(big);
  for (uint32_t magic : {0xa1b2c3d4u, 0xa1b23c4du}) {
    if (big == magic || little == magic) return true;
  }
  return big == 0x0a0d0d0a;
}

}  // namespace

bool IsCaptureFile(const std::string& path) {
  const std::string lower = util::ToLowerASCII(path);
  if (lower.ends_with(".pcap") || lower.ends_with(".pcapng")) return true;
  auto opened = util::OpenFileForReading(path, "open " + path);
  if (!opened) return false;
  std::array<uint8_t, 4> head{};
  return ::pread(opened->Get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
         StartsLikeCapture(head);
}

util::Status PcapFile::Open() {
  auto selection = CaptureSelection::Parse(selection_text_);
  if (!selection) return util::Fail(selection.error());
  selection_ = std::move(*selection);
  const std::string context = "opening capture file " + util::Quote(path_);
  // Opened here rather than by libpcap: without blocking (a FIFO named by
  // mistake would wait for a writer forever), and only a regular file.
  auto opened = util::OpenFileForReading(path_, "open " + path_);
  if (!opened) return util::Wrap(context, opened.error());
  util::UniqueFd fd = std::move(*opened);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return util::Fail(context + ": not a regular file");
  util::UniqueFile file = util::StreamFromFd(std::move(fd), "rb");
  if (!file) return util::Wrap(context, util::SystemError("fdopen " + path_, errno));
  // libpcap reads through stdio; its default 4 KB buffer costs a system call
  // for every few dozen frames.
  (void)::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferSize);
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  PcapHandle handle(pcap_fopen_offline_with_tstamp_precision(file.get(), PCAP_TSTAMP_PRECISION_NANO, errbuf));
  // A handle closes the stream with itself; on failure libpcap leaves it open.
  if (!handle) return util::Fail(context + ": " + errbuf);
  (void)file.release();
  const int link = pcap_datalink(handle.get());
  if (!FrameParser::Supports(link)) {
    const char* name = pcap_datalink_val_to_name(link);
    return util::Fail(fmt::format("capture file {}: link type {} ({}) is not supported", util::Quote(path_), link,
                                  name != nullptr ? name : "unknown"));
  }
  if (selection_.IsExpression()) {
    if (auto st = InstallFilter(handle.get(), selection_.Expression()); !st) return st;
  }
  // Kept only once it is usable: a failed Open holds nothing open.
  handle_ = std::move(handle);
  return {};
}

util::Status PcapFile::Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) {
  if (!handle_) {
    if (auto st = Open(); !st) return st;
  }
  PcapHandle handle = std::move(handle_);
  const int link = pcap_datalink(handle.get());
  util::log::Info("Capture file reader started", {{"path", path_}, {"link", FrameParser::LinkName(link)}});
  PcapIngest ingest(link, selection_, decoder, recorder_, health_);

  auto hand_on = [&]() -> bool { return ingest.Ready().empty() || queue.PushAll(ingest.Ready(), stop); };
  util::Status result;
  while (!stop.stop_requested()) {
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int got = pcap_next_ex(handle.get(), &header, &data);
    if (got == PCAP_ERROR_BREAK) break;  // the end of the file
    if (got < 0) {
      // A file copied while it was being written ends inside a frame: what came
      // before is good, and the rest is not there to read.
      util::log::Warn("Capture file ends early", {{"path", path_}, {"error", pcap_geterr(handle.get())}});
      break;
    }
    if (got == 0) continue;
    auto st = ingest.Frame(header->ts.tv_sec, header->ts.tv_usec, std::span<const uint8_t>(data, header->caplen));
    if (!st) {
      result = util::Fail(st.error());
      break;
    }
    if (ingest.Ready().size() >= kBatch && !hand_on()) break;
  }
  if (result && !stop.stop_requested()) (void)hand_on();
  if (recorder_ != nullptr) {
    if (auto st = recorder_->Flush(); !st && result) result = util::Fail(st.error());
  }
  ingest.LogCounts("Capture file read", "path", path_);
  return result;
}

}  // namespace vexlon::capture
