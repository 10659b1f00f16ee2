// One JSON object per transaction and line, written when the transaction ends
// (answered, timed out, or still open at the end of the input): the request,
// its answer, who asked whom, and how long it took. Packets themselves are not
// written.
#include <string>

#include "output/formatter.hpp"
#include "output/json_string.hpp"
#include "output/render.hpp"

namespace vexlon::output {
namespace {

class TransactionsFormatter final : public Formatter {
 public:
  explicit TransactionsFormatter(Writer& w) : w_(w) {}

  util::Status Flush() override { return w_.Flush(); }
  // Packets are accepted and dropped with success, so the caller's packet path carries on.
  util::Status WritePacket(const radius::Packet& /*packet*/, const PacketContext& /*context*/) override { return {}; }
  bool WritesTransactions() const override { return true; }

  // The whole record is built in buf_, which is reused so its capacity carries over, and then goes
  // to the writer in one Write. Request and response are written as the stored value plus one,
  // e.g. stored 0 and 1 are written as 1 and 2. A negative response means there is none and is
  // written as null.
  util::Status WriteTransaction(const transaction::Transaction& tx) override {
    buf_.clear();
    buf_ += R"({"request":)";
    AppendUint(buf_, static_cast<uint64_t>(tx.request + 1));
    buf_ += R"(,"response":)";
    if (tx.response >= 0) {
      AppendUint(buf_, static_cast<uint64_t>(tx.response + 1));
    } else {
      buf_ += "null";
    }
    buf_ += R"(,"code":")";
    AppendCodeName(buf_, tx.code);
    buf_ += R"(","result":)";
    // Only an Answered outcome has a result code; every other outcome writes "unanswered".
    if (tx.outcome == transaction::Outcome::Answered) {
      buf_ += '"';
      AppendCodeName(buf_, tx.result_code);
      buf_ += '"';
    } else {
      buf_ += R"("unanswered")";
    }
    AppendText("client", tx.client.ToString());
    AppendText("server", tx.server.ToString());
    buf_ += R"(,"identifier":)";
    AppendUint(buf_, tx.identifier);
    AppendText("user", tx.user);
    AppendText("calling_station_id", tx.calling_station_id);
    AppendText("nas_ip", tx.nas_ip);
    AppendText("reply_message", tx.reply_message);
    buf_ += R"(,"transmissions":)";
    AppendUint(buf_, tx.transmissions);
    buf_ += R"(,"first_seen":")";
    tx.first_seen.AppendRFC3339(buf_, true);
    buf_ += '"';
    AppendLatency("latency_ms", tx.Latency());
    AppendLatency("latency_last_ms", tx.LatencyLast());
    buf_ += "}\n";
    return w_.Write(buf_);
  }

 private:
  // The key is written without escaping, and only the value goes through AppendJSONString; every
  // key passed here is a plain literal.
  void AppendText(std::string_view key, std::string_view value) {
    buf_ += ",\"";
    buf_ += key;
    buf_ += "\":";
    AppendJSONString(buf_, value);
  }
  // An absent duration is written as null rather than left out, so every record has the same keys.
  void AppendLatency(std::string_view key, const std::optional<util::Duration>& d) {
    buf_ += ",\"";
    buf_ += key;
    buf_ += "\":";
    if (d) {
      AppendMillis(buf_, *d);
    } else {
      buf_ += "null";
    }
  }

  Writer& w_;
  std::string buf_;
};

}  // namespace

std::unique_ptr<Formatter> NewTransactionsFormatter(Writer& stream) {
  return std::make_unique<TransactionsFormatter>(stream);
}

}  // namespace vexlon::output
