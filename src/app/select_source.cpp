#include "app/select_source.hpp"

#include "capture/detail_file.hpp"
#include "capture/pcap_file.hpp"
#include "capture/pcap_live.hpp"
#include "capture/udp_mirror.hpp"

namespace vexlon::app {

util::Result<std::unique_ptr<capture::Source>> SelectCaptureSource(const config::Config& s) {
  int named = !s.Interface.empty() + !s.DetailFile.empty() + !s.ListenAddr.empty() + !s.ReadFile.empty();
  if (named > 1) return util::Fail("only one capture source can be specified at a time");
  if (!s.Interface.empty()) return capture::NewPcapLive(s.Interface, s.PcapFilter);
  if (!s.DetailFile.empty()) return capture::NewDetailFile(s.DetailFile);
  if (!s.ListenAddr.empty()) return capture::NewUDPMirror(s.ListenAddr);
  if (!s.ReadFile.empty()) {
    if (capture::IsCaptureFile(s.ReadFile)) return capture::NewPcapFile(s.ReadFile, s.PcapFilter);
    // Anything else (a .vxcap file, any text file) is followed like a detail
    // file; a file given to read is read from its beginning.
    return capture::NewDetailFile(s.ReadFile, capture::DetailFile::StartAt::kBeginning);
  }
  return std::unique_ptr<capture::Source>();
}

}  // namespace vexlon::app
