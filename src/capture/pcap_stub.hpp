#pragma once
// Live capture and pcap files are named on the command line but not available
// in this build: both sources fail at once with a fixed message.
#include <string>

#include "capture/source.hpp"

namespace vexlon::capture {

class PcapLive : public Source {
 public:
  explicit PcapLive(std::string iface) : iface_(std::move(iface)) {}
  std::string Name() const override { return "interface " + iface_ + " (no pcap support)"; }
  util::Status Start(std::stop_token, const radius::Decoder&, PacketQueue&) override {
    return util::Fail("live capture not available: built without libpcap support (use -tags nopcap was set)");
  }
  std::string Type() const override { return "pcap"; }

 private:
  std::string iface_;
};

class PcapFile : public Source {
 public:
  explicit PcapFile(std::string path) : path_(std::move(path)) {}
  std::string Name() const override { return "pcap file " + path_ + " (no pcap support)"; }
  util::Status Start(std::stop_token, const radius::Decoder&, PacketQueue&) override {
    return util::Fail("pcap file reading not available: built without libpcap support (use -tags nopcap was set)");
  }
  std::string Type() const override { return "pcapfile"; }

 private:
  std::string path_;
};

inline std::unique_ptr<Source> NewPcapLive(std::string iface) { return std::make_unique<PcapLive>(std::move(iface)); }
inline std::unique_ptr<Source> NewPcapFile(std::string path) { return std::make_unique<PcapFile>(std::move(path)); }

}  // namespace vexlon::capture
