#pragma once
// Reads a pcap or pcapng capture file from its beginning to its end and hands
// on every RADIUS packet in it, stamped with the time it was captured. Then
// the source ends: a headless run ends with it, the interface keeps showing
// what was read.
#include <memory>
#include <string>

#include "capture/capture_selection.hpp"
#include "capture/pcap_handle.hpp"
#include "capture/source.hpp"

namespace vexlon::capture {

class PcapFile : public Source {
 public:
  // selection: the capture filter setting (a port list or a BPF expression; "" for the RADIUS ports).
  explicit PcapFile(std::string path, std::string selection = "")
      : path_(std::move(path)), selection_text_(std::move(selection)) {}

  std::string Name() const override { return "pcap file " + path_; }
  // Opens the file and reads its header: "opening capture file <quoted path>:
  // ..." when it is missing, unreadable or not a capture file.
  util::Status Open() override;
  // Returns success at the end of the file, or earlier once stop is requested.
  util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) override;
  std::string Type() const override { return "pcapfile"; }

 private:
  std::string path_;
  std::string selection_text_;
  CaptureSelection selection_;
  PcapHandle handle_;
};

// Whether path names a capture file: a .pcap or .pcapng suffix in any letter
// case, or, whatever its name (.cap, .dmp, none), a file that starts like a
// pcap or pcapng file. A file that cannot be opened is not sniffed.
bool IsCaptureFile(const std::string& path);

inline std::unique_ptr<Source> NewPcapFile(std::string path, std::string selection = "") {
  return std::make_unique<PcapFile>(std::move(path), std::move(selection));
}

}  // namespace vexlon::capture
