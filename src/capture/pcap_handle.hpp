#pragma once
// Sole owner of a libpcap handle, and the compiling of capture filters that
// both packet-capture sources do alike.
#include <pcap/pcap.h>

#include <memory>
#include <string>

#include "util/error.hpp"

namespace vexlon::capture {

struct PcapCloser {
  void operator()(pcap_t* p) const { pcap_close(p); }
};
using PcapHandle = std::unique_ptr<pcap_t, PcapCloser>;

// Compiles expression for the handle and installs it; "invalid capture filter
// <quoted expression>: <libpcap's reason>" when it does not compile.
util::Status InstallFilter(pcap_t* handle, const std::string& expression);

}  // namespace vexlon::capture
