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

  util::Status WritePacket(const radius::Packet& p, const PacketContext& context) override {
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
    AppendTransactionNote(context);
    buf_ += '\n';
    if (context.facts != nullptr) AppendChecks(context.facts->checks);
    const auto attrs = p.Attributes();
    for (size_t i = 0; i < attrs.size(); ++i) {
      const radius::AVP& a = attrs[i];
      buf_ += "    ";
      AppendVisiblePadded(buf_, a.Name(), 30);
      buf_ += " = ";
      if (const transaction::RevealedValue* revealed = RevealedAt(context, i)) {
        AppendVisible(buf_, revealed->text);
        if (!revealed->garbage) buf_ += "  (revealed)";
      } else {
        AppendVisibleValue(buf_, a);
      }
      buf_ += '\n';
    }
    buf_ += '\n';
    return w_.Write(buf_);
  }

 private:
  // What the shared secret proves of the packet, and each hygiene flag, on
  // lines of their own under the summary.
  void AppendChecks(const transaction::PacketChecks& checks) {
    if (checks.Empty()) return;
    buf_ += checks_text_.Get(checks, MakeChecksText);
  }
  static void MakeChecksText(std::string& out, const transaction::PacketChecks& checks) {
    using transaction::Verdict;
    if (checks.authenticator != Verdict::NotChecked || checks.message_authenticator != Verdict::NotChecked) {
      out += "    ~ ";
      if (checks.authenticator != Verdict::NotChecked) {
        out += "Authenticator ";
        out += transaction::VerdictName(checks.authenticator);
        if (checks.message_authenticator != Verdict::NotChecked) out += ", ";
      }
      if (checks.message_authenticator != Verdict::NotChecked) {
        out += "Message-Authenticator ";
        out += transaction::VerdictName(checks.message_authenticator);
      }
      out += '\n';
    }
    for (int bit = 0; bit < transaction::kWarningCount; ++bit) {
      if ((checks.warnings >> bit & 1) == 0) continue;
      out += "    ! ";
      out += transaction::WarningText(static_cast<uint8_t>(1 << bit));
      out += '\n';
    }
  }

  // What the packet is in its transaction, after the columns: an answer's
  // latency, or what kind of copy a packet is. Numbers are the JSON format's.
  // One append.
  void AppendTransactionNote(const PacketContext& context) {
    const transaction::PacketFacts* facts = context.facts;
    if (facts == nullptr) return;
    Piece piece;
    auto note = [&](std::string_view text, int64_t related) {
      piece.Text("  [").Text(text);
      if (related >= 0) piece.Text(" #").Uint(static_cast<uint64_t>(related + 1));
      piece.Text("]");
    };
    using transaction::Role;
    switch (facts->role) {
      case Role::Answer:
        if (facts->latency) {
          piece.Text("  latency=").Millis(*facts->latency).Text("ms");
          if (facts->latency_last && *facts->latency_last != *facts->latency) {
            piece.Text(" (").Millis(*facts->latency_last).Text("ms from the last retransmission)");
          }
        }
        break;
      case Role::Retransmission:
        note("retransmission of", facts->related);
        break;
      case Role::Duplicate:
        note("duplicate of", facts->related);
        break;
      case Role::ReusedIdentifier:
        note("reuses the identifier of", facts->related);
        break;
      case Role::DuplicateResponse:
        note("duplicate response to", facts->related);
        break;
      case Role::Unmatched:
        note("unmatched answer", -1);
        break;
      case Role::None:
      case Role::Request:
        break;
    }
    piece.AppendTo(buf_);
  }

  Writer& w_;
  std::string buf_;
  ChecksTextMemo checks_text_;
};

}  // namespace

std::unique_ptr<Formatter> NewTextFormatter(Writer& stream) { return std::make_unique<TextFormatter>(stream); }

}  // namespace vexlon::output
