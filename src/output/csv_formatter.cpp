// CSV with a fixed set of columns, for spreadsheets and scripts. Rows go through
// a 4096-byte buffer, so the stream sees them in chunks.
#include <array>
#include <string>
#include <string_view>

#include "output/csv_field.hpp"
#include "output/formatter.hpp"
#include "output/render.hpp"

namespace vexlon::output {
namespace {

constexpr size_t kBufferSize = 4096;

constexpr std::string_view kHeader =
    "timestamp,code,identifier,src_ip,src_port,dst_ip,dst_port,User-Name,NAS-IP-Address,Framed-IP-Address,"
    "Calling-Station-Id,Called-Station-Id,Acct-Session-Id,Acct-Status-Type\n";

// Attributes with a column of their own, in column order.
constexpr std::array<std::string_view, 7> kAttrColumns = {
    "User-Name",         "NAS-IP-Address",  "Framed-IP-Address", "Calling-Station-Id",
    "Called-Station-Id", "Acct-Session-Id", "Acct-Status-Type",
};

class CSVFormatter final : public Formatter {
 public:
  explicit CSVFormatter(Writer& w) : w_(w), buffered_(w, kBufferSize) {}

  util::Status Flush() override {
    if (auto st = buffered_.Flush(); !st) return st;
    return w_.Flush();
  }

  util::Status WritePacket(const radius::Packet& p, const PacketContext& /*context*/) override {
    if (!written_) {
      written_ = true;
      if (auto st = buffered_.Write(kHeader); !st) return st;
    }
    row_.clear();
    p.Time().AppendRFC3339(row_, true);
    row_ += ',';
    AppendCodeName(row_, p.Code());
    row_ += ',';
    AppendUint(row_, p.Identifier());
    row_ += ',';
    if (auto ip = p.SrcIP()) ip->AppendTo(row_);
    row_ += ',';
    AppendUint(row_, p.SrcPort());
    row_ += ',';
    if (auto ip = p.DstIP()) ip->AppendTo(row_);
    row_ += ',';
    AppendUint(row_, p.DstPort());
    AppendAttrColumns(p);
    row_ += '\n';
    return buffered_.Write(row_);
  }

 private:
  void AppendAttrColumns(const radius::Packet& p) {
    std::array<const radius::AVP*, kAttrColumns.size()> found{};
    for (const radius::AVP& a : p.Attributes()) {
      for (size_t c = 0; c < kAttrColumns.size(); ++c) {
        if (found[c] == nullptr && a.Name() == kAttrColumns[c]) found[c] = &a;
      }
    }
    // Control and format characters are made visible as in every other text
    // from the network, also when the output is not a terminal: a file or a
    // pipe ends up on one soon enough (| tee, | grep, cat capture.csv).
    for (const radius::AVP* a : found) {
      row_ += ',';
      if (a == nullptr) continue;
      value_.clear();
      AppendVisibleValue(value_, *a);
      AppendCSVField(row_, value_);
    }
  }

  Writer& w_;
  BufferedWriter buffered_;
  bool written_ = false;
  std::string row_;
  std::string value_;
};

}  // namespace

std::unique_ptr<Formatter> NewCSVFormatter(Writer& stream) { return std::make_unique<CSVFormatter>(stream); }

}  // namespace vexlon::output
