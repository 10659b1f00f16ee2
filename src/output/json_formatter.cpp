// One JSON object per packet and line, for machines: fixed key order, and the
// attributes as an object keyed by name in byte order, repeated names gathered
// into an array in packet order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "output/formatter.hpp"
#include "output/json_string.hpp"
#include "output/render.hpp"
#include "util/text.hpp"

namespace vexlon::output {
namespace {

void AppendQuotedAddr(std::string& out, const util::IPAddr& ip) {
  out += '"';
  ip.AppendTo(out);
  out += '"';
}

// The value under which an attribute appears: names of enumerated integers
// rather than numbers, addresses and dates as text, anything else as hex.
void AppendAVPJSONValue(std::string& out, const radius::AVP& a) {
  using radius::AttrType;
  if (a.ShowsReadText()) return AppendJSONString(out, a.StringVal());
  switch (a.DataType()) {
    case AttrType::String:
    case AttrType::Text:
      AppendJSONString(out, a.StringVal());
      return;
    case AttrType::Integer:
    case AttrType::Uint32:
      if (!a.StringVal().empty()) {
        AppendJSONString(out, a.StringVal());
      } else {
        AppendUint(out, a.IntegerVal());
      }
      return;
    case AttrType::IPAddr:
    case AttrType::IPv4Addr:
      if (auto ip = a.IPAddrVal()) return AppendQuotedAddr(out, *ip);
      break;
    case AttrType::IPv6Addr:
      if (auto ip = a.IPv6AddrVal()) return AppendQuotedAddr(out, *ip);
      break;
    case AttrType::Date:
      out += '"';
      a.DateVal().AppendRFC3339(out, false);
      out += '"';
      return;
    default:
      break;
  }
  out += '"';
  util::AppendHex0x(out, a.RawValue());
  out += '"';
}

class JSONFormatter final : public Formatter {
 public:
  explicit JSONFormatter(Writer& w) : w_(w) {}

  util::Status Flush() override { return w_.Flush(); }

  util::Status WritePacket(const radius::Packet& p, const PacketContext& context) override {
    buf_.clear();
    buf_ += R"({"timestamp":")";
    p.Time().AppendRFC3339(buf_, true);
    buf_ += R"(","code":")";
    AppendCodeName(buf_, p.Code());
    buf_ += R"(","identifier":)";
    AppendUint(buf_, p.Identifier());
    if (auto ip = p.SrcIP()) {
      buf_ += R"(,"src_ip":)";
      AppendQuotedAddr(buf_, *ip);
    }
    if (p.SrcPort() != 0) {
      buf_ += R"(,"src_port":)";
      AppendUint(buf_, p.SrcPort());
    }
    if (auto ip = p.DstIP()) {
      buf_ += R"(,"dst_ip":)";
      AppendQuotedAddr(buf_, *ip);
    }
    if (p.DstPort() != 0) {
      buf_ += R"(,"dst_port":)";
      AppendUint(buf_, p.DstPort());
    }
    AppendTransactionKeys(context);
    if (context.facts != nullptr) AppendCheckKeys(context.facts->checks);
    if (!context.revealed.empty()) AppendRevealedKey(p, context);
    buf_ += R"(,"attributes":{)";
    AppendAttributes(p.Attributes(), context);
    buf_ += "}}\n";
    return w_.Write(buf_);
  }

 private:
  // The verdicts, each only where a check applies, and the hygiene flags as
  // their fixed texts.
  void AppendCheckKeys(const transaction::PacketChecks& checks) {
    if (checks.Empty()) return;
    buf_ += checks_text_.Get(checks, MakeCheckKeys);
  }
  static void MakeCheckKeys(std::string& out, const transaction::PacketChecks& checks) {
    using transaction::Verdict;
    auto verdict = [&](std::string_view key, Verdict v) {
      if (v == Verdict::NotChecked) return;
      out += ",\"";
      out += key;
      out += "\":\"";
      out += transaction::VerdictName(v);
      out += '"';
    };
    verdict("authenticator", checks.authenticator);
    verdict("message_authenticator", checks.message_authenticator);
    if (checks.warnings == 0) return;
    out += R"(,"warnings":[)";
    bool first = true;
    for (int bit = 0; bit < transaction::kWarningCount; ++bit) {
      if ((checks.warnings >> bit & 1) == 0) continue;
      if (!first) out += ',';
      first = false;
      AppendJSONString(out, transaction::WarningText(static_cast<uint8_t>(1 << bit)));
    }
    out += ']';
  }

  // The names of the attributes whose clear value stands in "attributes".
  void AppendRevealedKey(const radius::Packet& p, const PacketContext& context) {
    buf_ += R"(,"revealed":[)";
    bool first = true;
    for (const transaction::RevealedValue& v : context.revealed) {
      if (v.index >= p.Attributes().size()) continue;
      if (!first) buf_ += ',';
      first = false;
      AppendJSONString(buf_, p.Attributes()[v.index].Name());
    }
    buf_ += ']';
  }

  void AppendValue(const radius::AVP& a, uint32_t index, const PacketContext& context) {
    if (const transaction::RevealedValue* revealed = RevealedAt(context, index)) {
      AppendJSONString(buf_, revealed->text);
    } else {
      AppendAVPJSONValue(buf_, a);
    }
  }

  // The packet's order in the run, and how it takes part in a transaction:
  // keys present only where they apply. Numbers count from 1. One append.
  void AppendTransactionKeys(const PacketContext& context) {
    Piece piece;
    auto number_key = [&](const auto& key, int64_t number) {  // key: a literal, copied without a call
      piece.Text(key).Uint(static_cast<uint64_t>(number + 1));
    };
    if (context.number >= 0) number_key(R"(,"number":)", context.number);
    const transaction::PacketFacts* facts = context.facts;
    if (facts != nullptr) {
      using transaction::Role;
      switch (facts->role) {
        case Role::Retransmission:
          number_key(R"(,"retransmission_of":)", facts->related);
          break;
        case Role::Duplicate:
          number_key(R"(,"duplicate_of":)", facts->related);
          break;
        case Role::ReusedIdentifier:
          number_key(R"(,"reuses_id_of":)", facts->related);
          break;
        case Role::Answer:
          number_key(R"(,"response_to":)", facts->related);
          if (facts->latency) piece.Text(R"(,"latency_ms":)").Millis(*facts->latency);
          if (facts->latency_last) piece.Text(R"(,"latency_last_ms":)").Millis(*facts->latency_last);
          break;
        case Role::DuplicateResponse:
          number_key(R"(,"response_to":)", facts->related);
          piece.Text(R"(,"duplicate_response":true)");
          break;
        case Role::Unmatched:
          piece.Text(R"(,"unmatched":true)");
          break;
        case Role::None:
        case Role::Request:
          break;
      }
    }
    piece.AppendTo(buf_);
  }

  // Names compare by their first eight bytes as one number, and by all their
  // bytes only when those are equal; ties keep packet order, so repeated names
  // are gathered in the order they came.
  struct SortKey {
    uint64_t prefix;
    uint32_t index;
  };

  static uint64_t PrefixOf(std::string_view name) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
      v = (v << 8) | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
    }
    return v;
  }

  void AppendAttributes(std::span<const radius::AVP> attrs, const PacketContext& context) {
    order_.resize(attrs.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = {PrefixOf(attrs[i].Name()), i};
    auto same_name = [&](const SortKey& x, const SortKey& y) {
      return x.prefix == y.prefix && (attrs[x.index].NameHandle() == attrs[y.index].NameHandle() ||
                                      attrs[x.index].Name() == attrs[y.index].Name());
    };
    std::sort(order_.begin(), order_.end(), [&](const SortKey& x, const SortKey& y) {
      if (x.prefix != y.prefix) return x.prefix < y.prefix;
      if (same_name(x, y)) return x.index < y.index;
      return attrs[x.index].Name() < attrs[y.index].Name();
    });
    for (size_t i = 0; i < order_.size();) {
      size_t end = i + 1;
      while (end < order_.size() && same_name(order_[i], order_[end])) ++end;
      if (i > 0) buf_ += ',';
      AppendJSONString(buf_, attrs[order_[i].index].Name());
      buf_ += ':';
      if (end - i == 1) {
        AppendValue(attrs[order_[i].index], order_[i].index, context);
      } else {
        buf_ += '[';
        for (size_t k = i; k < end; ++k) {
          if (k > i) buf_ += ',';
          AppendValue(attrs[order_[k].index], order_[k].index, context);
        }
        buf_ += ']';
      }
      i = end;
    }
  }

  Writer& w_;
  std::string buf_;
  ChecksTextMemo checks_text_;
  std::vector<SortKey> order_;
};

}  // namespace

std::unique_ptr<Formatter> NewJSONFormatter(Writer& stream) { return std::make_unique<JSONFormatter>(stream); }

}  // namespace vexlon::output
