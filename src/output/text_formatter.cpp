// Aligned text for reading on a terminal: a summary line per packet, then one
// line per attribute.
#include <string>

#include "output/formatter.hpp"
#include "output/render.hpp"

namespace vexlon::output {
namespace {

class TextFormatter final : public Formatter {
 public:
  explicit TextFormatter(Writer& w) : w_(w) {}

  util::Status Flush() override { return w_.Flush(); }

  util::Status WritePacket(const radius::Packet& p) override {
    buf_.clear();
    p.Time().AppendClock(buf_);
    buf_ += "  ";
    size_t start = buf_.size();
    AppendCodeName(buf_, p.Code());
    PadFrom(buf_, start, 18);
    buf_ += "  ";
    start = buf_.size();
    AppendVisibleValueOf(buf_, p, "User-Name");
    PadFrom(buf_, start, 20);
    buf_ += "  NAS=";
    start = buf_.size();
    AppendVisibleValueOf(buf_, p, "NAS-IP-Address");
    PadFrom(buf_, start, 15);
    if (p.SrcIP() || p.DstIP()) {
      buf_ += "  ";
      AppendEndpoint(buf_, p.SrcIP(), p.SrcPort());
      buf_ += " \u2192 ";
      AppendEndpoint(buf_, p.DstIP(), p.DstPort());
    }
    buf_ += '\n';
    for (const radius::AVP& a : p.Attributes()) {
      buf_ += "    ";
      AppendVisiblePadded(buf_, a.Name(), 30);
      buf_ += " = ";
      AppendVisibleValue(buf_, a);
      buf_ += '\n';
    }
    buf_ += '\n';
    return w_.Write(buf_);
  }

 private:
  Writer& w_;
  std::string buf_;
};

}  // namespace

std::unique_ptr<Formatter> NewTextFormatter(Writer& stream) { return std::make_unique<TextFormatter>(stream); }

}  // namespace vexlon::output
