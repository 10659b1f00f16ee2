#include "output/render.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "util/text.hpp"

namespace vexlon::output {

void AppendCodeName(std::string& out, radius::PacketCode code) {
  std::string_view name = radius::PacketCodeName(code);
  if (name.empty()) {
    out += "Unknown-";
    AppendUint(out, code);
  } else {
    out.append(name);
  }
}

void AppendUint(std::string& out, uint64_t v) {
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(res.ptr - buf));  // a length: the pair of pointers took the iterator path
}

void AppendVisible(std::string& out, std::string_view text) { util::AppendEscapedControl(out, text); }

void PadFrom(std::string& out, size_t start, size_t width) {
  size_t n = util::CodePointCount(std::string_view(out).substr(start));
  if (n < width) out.append(width - n, ' ');
}

void AppendVisiblePadded(std::string& out, std::string_view text, size_t width) {
  const size_t n = util::AppendEscapedControl(out, text);
  if (n < width) out.append(width - n, ' ');
}

void AppendVisibleValue(std::string& out, const radius::AVP& attr) {
  radius::ValueTextBuffer buf;
  util::AppendEscapedControl(out, attr.ValueText(buf));
}

void AppendVisibleValueOf(std::string& out, const radius::Packet& packet, std::string_view name) {
  if (const radius::AVP* a = packet.Get(name)) AppendVisibleValue(out, *a);
}

void AppendEndpoint(std::string& out, const std::optional<util::IPAddr>& ip, uint16_t port) {
  if (!ip) return;
  // An IPv6 address holds colons of its own: the port needs the brackets to be
  // told apart. IPv4-mapped addresses print as dotted quads and need none.
  const bool bracket = ip->IsV6() && !ip->V4Value();
  if (bracket) out += '[';
  ip->AppendTo(out);
  if (bracket) out += ']';
  out += ':';
  AppendUint(out, port);
}

void AppendMillis(std::string& out, util::Duration d) { Piece().Millis(d).AppendTo(out); }

Piece& Piece::Text(std::string_view text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(buf_ + sizeof buf_ - end_));
  std::memcpy(end_, text.data(), n);
  end_ += n;
  return *this;
}

Piece& Piece::Uint(uint64_t v) {
  end_ = std::to_chars(end_, buf_ + sizeof buf_, v).ptr;
  return *this;
}

Piece& Piece::Millis(util::Duration d) {
  // Whole microseconds, rounded, then printed as milliseconds: no floating
  // point, so 12.3455 ms never prints as 12.345 on one machine and 12.346 on another.
  const int64_t ns = d.count();
  const int64_t us = (ns >= 0 ? ns + 500 : ns - 500) / 1000;
  const int64_t whole = us / 1000;
  const int64_t frac = (us < 0 ? -us : us) % 1000;
  char* const limit = buf_ + sizeof buf_;
  if (limit - end_ < 25) return *this;  // a sign, 19 digits, the point and three
  if (us < 0 && whole == 0) *end_++ = '-';
  end_ = std::to_chars(end_, limit, whole).ptr;
  *end_++ = '.';
  *end_++ = static_cast<char>('0' + frac / 100);
  *end_++ = static_cast<char>('0' + frac / 10 % 10);
  *end_++ = static_cast<char>('0' + frac % 10);
  return *this;
}

}  // namespace vexlon::output
