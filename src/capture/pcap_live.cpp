/*
 * Captures live from a network interface. Open creates and configures a libpcap handle, retrying
 * without promiscuous mode when only that is refused, then checks the link type and installs a
 * kernel filter. Start calls Open when no handle is held and moves the handle out, so handle_ is
 * empty afterwards. It switches the handle to non-blocking mode and loops on poll over the capture
 * descriptor and an eventfd that a stop callback writes to. After each wake it drains frames with
 * pcap_dispatch into OnFrame, which feeds PcapIngest through DispatchState, then pushes packets to
 * the queue, flushes the recorder and samples drop counts.
 */
#include "capture/pcap_live.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "capture/frame_parser.hpp"
#include "capture/pcap_ingest.hpp"
#include "util/log.hpp"
#include "util/system_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::capture {
namespace {

// What one pcap_dispatch call hands over, at most.
constexpr int kDispatchBatch = 1024;

// Turns the common activation errors into specific advice; any other code uses libpcap's message.
util::Error ActivationError(pcap_t* handle, int code, const std::string& iface) {
  const std::string context = "capturing on interface " + iface;
  switch (code) {
    case PCAP_ERROR_PERM_DENIED:
      return util::Error(context +
                         ": permission denied: live capture needs the CAP_NET_RAW privilege (run as root, or "
                         "grant it once with: setcap cap_net_raw,cap_net_admin+eip <path of vexlon>)");
    case PCAP_ERROR_NO_SUCH_DEVICE:
      return util::Error(context + ": no such interface");
    case PCAP_ERROR_IFACE_NOT_UP:
      return util::Error(context + ": the interface is down");
    default: {
      std::string why = pcap_geterr(handle);
      // If the handle holds no message, the generic text for the status code is used.
      if (why.empty()) why = pcap_statustostr(code);
      return util::Error(context + ": " + why);
    }
  }
}

// Reaches OnFrame through libpcap's user pointer. failure starts as success and keeps the first
// error Frame returns.
struct DispatchState {
  PcapIngest* ingest;
  pcap_t* handle;
  util::Status failure;
};

void OnFrame(u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
  auto* state = reinterpret_cast<DispatchState*>(user);
  // Once one frame has failed, the rest of the dispatch batch is skipped.
  if (!state->failure) return;
  auto st =
      state->ingest->Frame(header->ts.tv_sec, header->ts.tv_usec, std::span<const uint8_t>(bytes, header->caplen));
  if (!st) {
    state->failure = util::Fail(st.error());
    // Makes pcap_dispatch return before finishing its batch.
    pcap_breakloop(state->handle);
  }
}

}  // namespace

util::Status PcapLive::Open() {
  auto selection = CaptureSelection::Parse(selection_text_);
  if (!selection) return util::Fail(selection.error());
  selection_ = std::move(*selection);
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  PcapHandle handle(pcap_create(iface_.c_str(), errbuf));
  if (!handle) return util::Fail(fmt::format("capturing on interface {}: {}", iface_, errbuf));
  (void)pcap_set_snaplen(handle.get(), kSnapLength);
  // A mirror port delivers frames addressed to other hosts; "any" cannot be
  // promiscuous.
  const bool promiscuous = iface_ != "any";
  (void)pcap_set_promisc(handle.get(), promiscuous ? 1 : 0);
  (void)pcap_set_timeout(handle.get(), static_cast<int>(kDeliveryDelay.count()));
  (void)pcap_set_buffer_size(handle.get(), kBufferBytes);
  (void)pcap_set_tstamp_precision(handle.get(), PCAP_TSTAMP_PRECISION_NANO);
  // A negative result is an error and a positive one is a warning; the capture can still proceed
  // on a warning.
  int activated = pcap_activate(handle.get());
  if (activated == PCAP_ERROR_PROMISC_PERM_DENIED) {
    util::log::Warn("Promiscuous mode not permitted, capturing without it", {{"interface", iface_}});
    // A new handle is configured the same way, except that pcap_set_promisc is not called.
    handle.reset(pcap_create(iface_.c_str(), errbuf));
    if (!handle) return util::Fail(fmt::format("capturing on interface {}: {}", iface_, errbuf));
    (void)pcap_set_snaplen(handle.get(), kSnapLength);
    (void)pcap_set_timeout(handle.get(), static_cast<int>(kDeliveryDelay.count()));
    (void)pcap_set_buffer_size(handle.get(), kBufferBytes);
    (void)pcap_set_tstamp_precision(handle.get(), PCAP_TSTAMP_PRECISION_NANO);
    activated = pcap_activate(handle.get());
  }
  // Negative codes are fatal.
  if (activated < 0) return util::Fail(ActivationError(handle.get(), activated, iface_));
  if (activated > 0) {
    util::log::Warn("Capture started with a warning", {{"interface", iface_}, {"warning", pcap_geterr(handle.get())}});
  }
  const int link = pcap_datalink(handle.get());
  if (!FrameParser::Supports(link)) {
    const char* name = pcap_datalink_val_to_name(link);
    return util::Fail(fmt::format("capturing on interface {}: link type {} ({}) is not supported", iface_, link,
                                  name != nullptr ? name : "unknown"));
  }
  // A BPF expression must compile. A port selection first tries KernelFilter(true), then
  // KernelFilter(false), and if both fail it only warns.
  if (selection_.IsExpression()) {
    if (auto st = InstallFilter(handle.get(), selection_.Expression()); !st) return st;
  } else if (!InstallFilter(handle.get(), selection_.KernelFilter(true)) &&
             !InstallFilter(handle.get(), selection_.KernelFilter(false))) {
    // Without a kernel filter every frame is read and sorted here: slower,
    // still correct.
    util::log::Warn("No kernel capture filter for this link type, filtering in vexlon", {{"interface", iface_}});
  }
  handle_ = std::move(handle);
  return {};
}

util::Status PcapLive::Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) {
  if (!handle_) {
    if (auto st = Open(); !st) return st;
  }
  PcapHandle handle = std::move(handle_);
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  // Non-blocking, so pcap_dispatch returns when nothing is waiting instead of holding up the loop.
  if (pcap_setnonblock(handle.get(), 1, errbuf) != 0) {
    return util::Fail(fmt::format("capturing on interface {}: {}", iface_, errbuf));
  }
  const int capture_fd = pcap_get_selectable_fd(handle.get());
  if (capture_fd < 0) return util::Fail(fmt::format("capturing on interface {}: no descriptor to wait on", iface_));
  // Non-blocking, so the stop callback's write does not block.
  const util::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return util::Fail(util::SystemError("capturing on interface " + iface_ + ": eventfd", errno));

  const int link = pcap_datalink(handle.get());
  util::log::Info("Interface capture started", {{"interface", iface_}, {"link", FrameParser::LinkName(link)}});
  PcapIngest ingest(link, selection_, decoder, recorder_, health_);
  DispatchState state{&ingest, handle.get(), {}};

  // Declared after `wake`, so it is deregistered before the eventfd closes.
  std::stop_callback waker(stop, [wake_fd = wake.Get()] {
    uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which ends the poll wait.
    [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
  });

  util::Status result;
  auto next_stats = std::chrono::steady_clock::now();
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{capture_fd, POLLIN, 0}, {wake.Get(), POLLIN, 0}};
    // libpcap's ring hands over a block when it fills or when its timeout has
    // passed, which a poll alone may not notice: wait no longer than that.
    if (::poll(fds, 2, static_cast<int>(kDeliveryDelay.count())) < 0 && errno != EINTR) {
      result = util::Fail(util::SystemError("capturing on interface " + iface_ + ": poll", errno));
      break;
    }
    if (stop.stop_requested()) break;
    int got = 0;
    do {
      // The dispatch repeats only while a full batch came back, since more frames may be waiting.
      // Packets are queued after every pass, and a failed push leaves the inner loop.
      got = pcap_dispatch(handle.get(), kDispatchBatch, OnFrame, reinterpret_cast<u_char*>(&state));
      if (!ingest.Ready().empty() && !queue.PushAll(ingest.Ready(), stop)) break;
    } while (got == kDispatchBatch && state.failure && !stop.stop_requested());
    // state.failure holds the first error that Frame returned.
    if (!state.failure) {
      result = std::move(state.failure);
      break;
    }
    // Checks the result of the last dispatch pass.
    if (got == PCAP_ERROR) {
      result = util::Fail(fmt::format("capturing on interface {}: {}", iface_, pcap_geterr(handle.get())));
      break;
    }
    // Flushed once per wake, so recorded packets do not stay buffered while the interface is
    // quiet.
    if (recorder_ != nullptr) {
      if (auto st = recorder_->Flush(); !st) {
        result = util::Fail(st.error());
        break;
      }
    }
    // What the kernel and the interface dropped, for the metrics endpoint: at
    // most once a second, a system call is not free at a flood's rate.
    if (health_ != nullptr && std::chrono::steady_clock::now() >= next_stats) {
      // The next sample is scheduled one second after this one.
      next_stats = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      if (pcap_stat now{}; pcap_stats(handle.get(), &now) == 0) health_->SetDrops(now.ps_drop, now.ps_ifdrop);
    }
  }
  if (recorder_ != nullptr) {
    if (auto st = recorder_->Flush(); !st && result) result = util::Fail(st.error());
  }
  pcap_stat stats{};
  // If the final statistics cannot be read, the drop counts are reported as zero.
  if (pcap_stats(handle.get(), &stats) != 0) stats = {};
  if (health_ != nullptr) health_->SetDrops(stats.ps_drop, stats.ps_ifdrop);
  // Passing LiveDrops adds the two drop counts to the closing log line.
  ingest.LogCounts("Interface capture stopped", "interface", iface_,
                   PcapIngest::LiveDrops{stats.ps_drop, stats.ps_ifdrop});
  return result;
}

}  // namespace vexlon::capture
