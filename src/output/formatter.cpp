#include "output/formatter.hpp"

#include "util/text.hpp"

namespace vexlon::output {

const transaction::RevealedValue* RevealedAt(const PacketContext& context, size_t index) {
  for (const transaction::RevealedValue& v : context.revealed) {
    if (v.index == index) return &v;
  }
  return nullptr;
}

util::Result<std::unique_ptr<Formatter>> NewFormatter(std::string_view name, Writer& stream) {
  std::string lower = util::ToLowerASCII(name);
  if (lower.empty() || lower == "text") return NewTextFormatter(stream);
  if (lower == "json") return NewJSONFormatter(stream);
  if (lower == "csv") return NewCSVFormatter(stream);
  if (lower == "detail") return NewDetailFormatter(stream);
  if (lower == "transactions") return NewTransactionsFormatter(stream);
  return util::Fail("unknown format " + util::Quote(name) + " (supported: text, json, csv, detail, transactions)");
}

}  // namespace vexlon::output
