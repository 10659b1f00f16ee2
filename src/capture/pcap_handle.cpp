/*
 * Compiles a filter expression with libpcap and installs it on a handle; each failure becomes a
 * Status that carries libpcap's own message.
 */
#include "capture/pcap_handle.hpp"

#include "util/text.hpp"

namespace vexlon::capture {

util::Status InstallFilter(pcap_t* handle, const std::string& expression) {
  bpf_program program{};
  if (pcap_compile(handle, &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
    return util::Fail("invalid capture filter " + util::Quote(expression) + ": " + pcap_geterr(handle));
  }
  const int installed = pcap_setfilter(handle, &program);
  // Freed whether or not installing succeeded.
  pcap_freecode(&program);
  if (installed != 0) {
    return util::Fail("installing capture filter " + util::Quote(expression) + ": " + pcap_geterr(handle));
  }
  return {};
}

}  // namespace vexlon::capture
