#include "transaction/tracker.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "transaction/codes.hpp"

namespace vexlon::transaction {
namespace {

constexpr radius::PacketCode kAccountingRequest = 4;

size_t Mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

size_t HashBytes(std::span<const uint8_t> bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int64_t Nanos(const util::Timestamp& t) { return t.UnixNanos(); }

uint32_t DelayOf(const radius::Packet& p) {
  const radius::AVP* delay = p.Get("Acct-Delay-Time");
  return delay != nullptr ? delay->IntegerVal() : 0;
}

}  // namespace

size_t Tracker::KeyHash::operator()(const Key& k) const {
  size_t h = HashBytes(k.client.Bytes());
  h = Mix(h, HashBytes(k.server.Bytes()));
  h = Mix(h, (size_t{k.client_port} << 24) | (size_t{k.server_port} << 8) | k.identifier);
  return Mix(h, k.family);
}

size_t Tracker::ResendKeyHash::operator()(const ResendKey& k) const {
  std::hash<std::string> text;
  return Mix(Mix(Mix(text(k.client), text(k.session_id)), text(k.status_type)), text(k.nas));
}

Tracker::Tracker(TrackerOptions options) : options_(options) {
  if (options_.facts_capacity > 0) facts_ = std::make_unique<FactsLog>(options_.facts_capacity);
}

Tracker::~Tracker() = default;

std::optional<Tracker::Key> Tracker::KeyOf(const radius::Packet& p, bool request) const {
  const auto src = p.SrcIP();
  const auto dst = p.DstIP();
  if (!src || !dst) return std::nullopt;  // a detail record: no addresses to pair by
  Key key;
  key.identifier = p.Identifier();
  if (options_.mirrored) {
    // Every datagram comes from the mirroring host to the listening port: the
    // sender, the identifier and the family are all there is to go by.
    key.client = *src;
    key.family = Family(p.Code());
    return key;
  }
  // An answer travels the reverse way: from the server to the client.
  key.client = request ? *src : *dst;
  key.client_port = request ? p.SrcPort() : p.DstPort();
  key.server = request ? *dst : *src;
  key.server_port = request ? p.DstPort() : p.SrcPort();
  return key;
}

PacketFacts Tracker::Add(int64_t number, const radius::PacketRef& ref, radius::PacketRef* paired_request) {
  const radius::Packet& p = *ref;
  radius::PacketRef own_pairing;
  if (paired_request == nullptr) paired_request = &own_pairing;
  paired_request->Reset();
  Expire(Nanos(p.Time()));
  PacketFacts facts;
  const bool request = IsRequest(p.Code());
  if (request || IsAnswer(p.Code())) {
    if (auto key = KeyOf(p, request)) {
      if (auto original = FindDuplicate(number, ref)) {
        ++counts_.duplicates;
        facts.role = Role::Duplicate;
        facts.related = *original;
      } else {
        facts = request ? AddRequest(number, ref, *key) : AddAnswer(number, p, *key, paired_request);
      }
    }
  }
  if (options_.checker != nullptr) facts.checks = options_.checker->Check(p, paired_request->Get());
  Record(number, facts);
  return facts;
}

void Tracker::Record(int64_t number, const PacketFacts& facts) {
  if (facts_ && (facts.role != Role::None || !facts.checks.Empty())) facts_->Put(number, facts);
}

std::optional<int64_t> Tracker::FindDuplicate(int64_t number, const radius::PacketRef& ref) {
  const radius::Packet& p = *ref;
  const int64_t now = Nanos(p.Time());
  const int64_t window = options_.duplicate_window.count();
  while (!recent_order_.empty() &&
         (recent_order_.size() >= options_.max_recent || now - recent_order_.front().time_ns > window)) {
    const Seen gone = recent_order_.front();
    recent_order_.pop_front();
    auto found = recent_.find(gone.hash);
    if (found != recent_.end() && found->second.number == gone.number) recent_.erase(found);
  }
  // The authenticator tells requests apart, and answers by their content; the
  // bytes themselves decide.
  size_t hash = HashBytes(p.Authenticator());
  hash =
      Mix(hash, (size_t{p.Code()} << 40) | (size_t{p.Identifier()} << 32) | (size_t{p.SrcPort()} << 16) | p.DstPort());
  if (p.SrcIP()) hash = Mix(hash, HashBytes(p.SrcIP()->Bytes()));
  if (p.DstIP()) hash = Mix(hash, HashBytes(p.DstIP()->Bytes()));
  if (auto found = recent_.find(hash); found != recent_.end()) {
    const radius::Packet& q = *found->second.packet;
    const auto a = q.Raw();
    const auto b = p.Raw();
    if (now - Nanos(q.Time()) <= window && q.SrcIP() == p.SrcIP() && q.DstIP() == p.DstIP() &&
        q.SrcPort() == p.SrcPort() && q.DstPort() == p.DstPort() && a.size() == b.size() &&
        std::memcmp(a.data(), b.data(), a.size()) == 0) {
      return found->second.number;
    }
  }
  recent_[hash] = Recent{ref, number};
  recent_order_.push_back(Seen{hash, number, now});
  return std::nullopt;
}

PacketFacts Tracker::AddRequest(int64_t number, const radius::PacketRef& ref, const Key& key) {
  const radius::Packet& p = *ref;
  const int64_t now = Nanos(p.Time());
  KeyState& state = keys_[key];
  PacketFacts facts;
  std::array<uint8_t, 16> authenticator{};
  std::memcpy(authenticator.data(), p.Authenticator().data(), 16);

  auto join = [&](Open& open) {
    Transaction& tx = open.tx;
    ++tx.transmissions;
    tx.last_request = number;
    tx.last_sent = p.Time();
    deadlines_.emplace_back(now + options_.timeout.count(), tx.request);
    open.resent.push_back(number);
    ++counts_.retransmissions;
    facts.role = Role::Retransmission;
    facts.related = tx.request;
    facts.transmission = tx.transmissions;
    facts.transmissions = tx.transmissions;
    if (facts_) facts_->SetTransmissions(tx.request, tx.transmissions);
  };

  // The same request again, unanswered: a retransmission.
  for (auto it = state.open.rbegin(); it != state.open.rend(); ++it) {
    Open& open = open_.at(*it);
    if (open.authenticator == authenticator && open.tx.code == p.Code()) {
      join(open);
      return facts;
    }
  }

  // An accounting request re-sent with a new identifier and a higher delay.
  std::optional<ResendKey> resend;
  if (p.Code() == kAccountingRequest) {
    std::string session = p.GetString("Acct-Session-Id");
    if (!session.empty()) {
      std::string nas = p.GetString("NAS-IP-Address");
      if (nas.empty()) nas = p.GetString("NAS-Identifier");
      resend = ResendKey{key.client.ToString(), std::move(session), p.GetString("Acct-Status-Type"), std::move(nas)};
      if (auto found = resends_.find(*resend); found != resends_.end()) {
        Open& open = open_.at(found->second);
        const uint32_t delay = DelayOf(p);
        if (open.tx.identifier != p.Identifier() && delay > open.delay) {
          join(open);
          open.delay = delay;
          open.keys.push_back(key);
          state.open.push_back(open.tx.request);
          return facts;
        }
      }
    }
  }

  // A different request on a key still waiting for its answer reuses the
  // identifier: both stay open, the newer flagged.
  facts.role = Role::Request;
  if (!state.open.empty()) {
    facts.role = Role::ReusedIdentifier;
    facts.related = state.open.back();
    ++counts_.reused_identifiers;
  }
  Open open;
  Transaction& tx = open.tx;
  tx.request = number;
  tx.last_request = number;
  tx.code = p.Code();
  tx.identifier = p.Identifier();
  tx.client = Endpoint{p.SrcIP(), p.SrcPort()};
  tx.server = Endpoint{p.DstIP(), p.DstPort()};
  tx.user = p.GetString("User-Name");
  tx.calling_station_id = p.GetString("Calling-Station-Id");
  tx.nas_ip = p.GetString("NAS-IP-Address");
  tx.first_seen = p.Time();
  tx.last_sent = p.Time();
  tx.request_packet = ref;
  open.authenticator = authenticator;
  open.keys.push_back(key);
  open.delay = DelayOf(p);
  if (resend) {
    open.resend_key = resend;
    resends_[*resend] = number;
  }
  open_.emplace(number, std::move(open));
  state.open.push_back(number);
  open_order_.push_back(number);
  deadlines_.emplace_back(now + options_.timeout.count(), number);
  if (open_.size() > options_.max_open) EvictOldest();
  return facts;
}

PacketFacts Tracker::AddAnswer(int64_t number, const radius::Packet& p, const Key& key, radius::PacketRef* paired) {
  PacketFacts facts;
  auto found = keys_.find(key);
  if (found == keys_.end()) {
    ++counts_.unmatched;
    facts.role = Role::Unmatched;
    return facts;
  }
  KeyState& state = found->second;
  // With the secret known and more than one request waiting on the key, the
  // Response Authenticator says which one the server answered.
  const Open* proven = nullptr;
  if (options_.checker != nullptr && state.open.size() > 1 && options_.checker->CanProve(p)) {
    for (auto it = state.open.rbegin(); it != state.open.rend() && proven == nullptr; ++it) {
      const Open& open = open_.at(*it);
      if (Answers(p.Code(), open.tx.code) && options_.checker->Proves(p, *open.tx.request_packet)) proven = &open;
    }
  }
  for (auto it = state.open.rbegin(); it != state.open.rend(); ++it) {
    const Open& open = open_.at(*it);
    if (!Answers(p.Code(), open.tx.code)) continue;
    if (proven != nullptr && &open != proven) continue;
    const int64_t request = open.tx.request;
    const util::Duration latency(Nanos(p.Time()) - Nanos(open.tx.first_seen));
    const util::Duration latency_last(Nanos(p.Time()) - Nanos(open.tx.last_sent));
    const uint32_t transmissions = open.tx.transmissions;
    if (paired != nullptr) *paired = open.tx.request_packet;
    End(request, Outcome::Answered, &p, number);
    facts.role = Role::Answer;
    facts.related = request;
    facts.latency = latency;
    facts.latency_last = latency_last;
    facts.transmissions = transmissions;
    return facts;
  }
  if (state.last_answered >= 0) {
    ++counts_.duplicate_responses;
    facts.role = Role::DuplicateResponse;
    facts.related = state.last_answered;
    return facts;
  }
  ++counts_.unmatched;
  facts.role = Role::Unmatched;
  return facts;
}

void Tracker::End(int64_t request, Outcome outcome, const radius::Packet* answer, int64_t answer_number) {
  auto found = open_.find(request);
  if (found == open_.end()) return;
  Open open = std::move(found->second);
  open_.erase(found);
  Transaction& tx = open.tx;
  tx.outcome = outcome;
  for (const Key& key : open.keys) {
    auto state = keys_.find(key);
    if (state == keys_.end()) continue;
    auto& list = state->second.open;
    list.erase(std::remove(list.begin(), list.end(), request), list.end());
    if (outcome == Outcome::Answered) state->second.last_answered = request;
    // A key with nothing open and no answer to recognise again is forgotten.
    if (list.empty() && state->second.last_answered < 0) keys_.erase(state);
  }
  if (open.resend_key) {
    auto resend = resends_.find(*open.resend_key);
    if (resend != resends_.end() && resend->second == request) resends_.erase(resend);
  }
  if (answer != nullptr) {
    tx.response = answer_number;
    tx.result_code = answer->Code();
    tx.answered_at = answer->Time();
    tx.reply_message = answer->GetString("Reply-Message");
    if (options_.keep_latencies) latencies_.push_back(*tx.Latency());
    ++counts_.answered;
  } else {
    ++counts_.unanswered;
  }
  if (facts_) {
    // Every transmission of the request shows how it ended.
    facts_->SetOutcome(tx.request, tx);
    for (const int64_t number : open.resent) facts_->SetOutcome(number, tx);
  }
  completed_.push_back(std::move(tx));
}

void Tracker::Expire(int64_t now_ns) {
  while (!deadlines_.empty() && deadlines_.front().first < now_ns) {
    const auto [deadline, request] = deadlines_.front();
    deadlines_.pop_front();
    auto found = open_.find(request);
    // A later transmission set a later deadline for the same transaction.
    if (found == open_.end() || Nanos(found->second.tx.last_sent) + options_.timeout.count() != deadline) continue;
    End(request, Outcome::Unanswered, nullptr, -1);
  }
  // Keys kept only to recognise a duplicate response are few next to the open
  // ones; past twice the cap of open transactions the idle ones go.
  if (keys_.size() > 2 * options_.max_open) {
    for (auto it = keys_.begin(); it != keys_.end() && keys_.size() > options_.max_open;) {
      it = it->second.open.empty() ? keys_.erase(it) : std::next(it);
    }
  }
  while (!open_order_.empty() && !open_.contains(open_order_.front())) open_order_.pop_front();
}

void Tracker::EvictOldest() {
  while (!open_order_.empty()) {
    const int64_t oldest = open_order_.front();
    open_order_.pop_front();
    auto found = open_.find(oldest);
    if (found == open_.end()) continue;
    found->second.tx.evicted = true;
    ++counts_.evicted;
    End(oldest, Outcome::Unanswered, nullptr, -1);
    return;
  }
}

void Tracker::Finish() {
  while (!open_order_.empty()) {
    const int64_t oldest = open_order_.front();
    open_order_.pop_front();
    if (open_.contains(oldest)) End(oldest, Outcome::Unanswered, nullptr, -1);
  }
  deadlines_.clear();
}

void Tracker::TakeCompleted(std::vector<Transaction>& out) {
  for (Transaction& tx : completed_) out.push_back(std::move(tx));
  completed_.clear();
}

std::optional<util::Duration> Transaction::Latency() const {
  if (outcome != Outcome::Answered) return std::nullopt;
  return util::Duration(answered_at.UnixNanos() - first_seen.UnixNanos());
}

std::optional<util::Duration> Transaction::LatencyLast() const {
  if (outcome != Outcome::Answered) return std::nullopt;
  return util::Duration(answered_at.UnixNanos() - last_sent.UnixNanos());
}

std::string Endpoint::ToString() const {
  if (!address) return "";
  if (address->IsV4()) return address->ToString() + ":" + std::to_string(port);
  return "[" + address->ToString() + "]:" + std::to_string(port);
}

}  // namespace vexlon::transaction
