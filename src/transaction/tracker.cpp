#include "transaction/tracker.hpp"

#include <algorithm>
#include <cstring>

#include "radius/attr_type.hpp"
#include "radius/wire_attributes.hpp"
#include "transaction/codes.hpp"

namespace vexlon::transaction {
namespace {

using radius::code::kAccountingRequest;

// RFC 2865 and 2866 attribute numbers the tracker reads. By number, not name:
// one pass over a packet finds them all, and a dictionary that renames one
// does not hide it.
constexpr uint8_t kUserName = 1;
constexpr uint8_t kNASIPAddress = 4;
constexpr uint8_t kReplyMessage = 18;
constexpr uint8_t kCallingStationId = 31;
constexpr uint8_t kNASIdentifier = 32;
constexpr uint8_t kAcctStatusType = 40;
constexpr uint8_t kAcctDelayTime = 41;
constexpr uint8_t kAcctSessionId = 44;

// The attributes a transaction's description shows, the first of each; slot
// 0 takes every other attribute.
enum Field : uint8_t { kOther, kUser, kNASIP, kCallingStation, kFieldCount };

// By attribute number: a table rather than a switch, whose jump mispredicts on
// nearly every attribute. Vendor attributes are all number 26: kOther.
constexpr std::array<uint8_t, 256> kFieldOf = [] {
  std::array<uint8_t, 256> fields{};
  fields[kUserName] = kUser;
  fields[kNASIPAddress] = kNASIP;
  fields[kCallingStationId] = kCallingStation;
  return fields;
}();

using RequestFields = std::array<const radius::AVP*, kFieldCount>;

RequestFields FieldsOf(const radius::Packet& p) {
  RequestFields fields{};
  for (const radius::AVP& a : p.Attributes()) {
    const radius::AVP*& field = fields[kFieldOf[a.Type()]];
    field = field != nullptr ? field : &a;
  }
  return fields;
}

// The attributes of an accounting request's re-send key, by attribute
// number: a table rather than a switch, as for the description's fields.
enum ResendField : uint8_t {
  kNotResendField,
  kSessionIdField,
  kStatusTypeField,
  kNASIPField,
  kNASIdField,
  kDelayField,
  kResendFieldCount
};
constexpr std::array<uint8_t, 256> kResendFieldOf = [] {
  std::array<uint8_t, 256> fields{};
  fields[kAcctSessionId] = kSessionIdField;
  fields[kAcctStatusType] = kStatusTypeField;
  fields[kNASIPAddress] = kNASIPField;
  fields[kNASIdentifier] = kNASIdField;
  fields[kAcctDelayTime] = kDelayField;
  return fields;
}();

// The Request or Response Authenticator as two words, to compare and hash
// as integers.
AuthenticatorWords WordsOf(std::span<const uint8_t, 16> authenticator) {
  AuthenticatorWords words;
  std::memcpy(words.data(), authenticator.data(), 16);
  return words;
}

const radius::AVP* Find(const radius::Packet& p, uint8_t type) {
  for (const radius::AVP& a : p.Attributes()) {
    if (a.VendorID() == 0 && a.Type() == type) return &a;
  }
  return nullptr;
}

void AssignText(std::string& out, const radius::AVP* a) {
  out.clear();
  if (a != nullptr) a->AppendStringValue(out);
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The address in two words; returns its length (4 or 16), which tells an
// IPv4 address from the IPv6 address with the same leading octets.
uint64_t PackAddress(const util::IPAddr& address, uint64_t (&words)[2]) {
  const auto packed = address.Words();
  words[0] = packed[0];
  words[1] = packed[1];
  return address.IsV4() ? 4 : 16;
}

int64_t Nanos(const util::Timestamp& t) { return t.UnixNanos(); }

// A bucket no datagram has been put in yet.
constexpr uint32_t kNoSeq = UINT32_MAX;

}  // namespace

uint64_t Tracker::ResendKey::Hash() const {
  Hasher h;
  h.Add(client[0]).Add(client[1]);
  h.AddBytes(session_id).AddBytes(status_type).Add(nas_type).AddBytes(nas);
  return h.Done();
}

bool Tracker::ResendKey::operator==(const ResendKey& other) const {
  return client[0] == other.client[0] && client[1] == other.client[1] && nas_type == other.nas_type &&
         SameBytes(session_id, other.session_id) && SameBytes(status_type, other.status_type) &&
         SameBytes(nas, other.nas);
}

// Read off the datagram, the first of each attribute, in one walk over its
// bytes: a few cache lines where the decoded attributes take a dozen. The
// walk ends once what a later attribute cannot change is found. Where each
// value is goes in small integers, and the key is filled in where it stands:
// spans written a word at a time and copied whole stalled the copy.
void Tracker::ResendKeyIn(const radius::Packet& p, const uint64_t (&client)[2], ResendKey& key) {
  key.client[0] = client[0];
  key.client[1] = client[1];
  // Where the first of each value starts (0: none found; no value starts
  // within the header), and its length. A value found may be empty.
  std::array<uint16_t, kResendFieldCount> at{};
  std::array<uint8_t, kResendFieldCount> length{};
  uint32_t seen = 0;
  constexpr uint32_t kSettled = 1u << kSessionIdField | 1u << kStatusTypeField | 1u << kNASIPField | 1u << kDelayField;
  const std::span<const uint8_t> raw = p.Raw();
  radius::WireAttributes attributes(raw);
  radius::WireAttributes::Attribute a;
  while (attributes.Next(a)) {
    const uint8_t field = kResendFieldOf[a.type];
    if (field == kNotResendField || at[field] != 0) continue;
    at[field] = static_cast<uint16_t>(a.offset + 2);
    length[field] = static_cast<uint8_t>(a.value.size());
    seen |= 1u << field;
    if ((seen & kSettled) == kSettled) break;  // NAS-IP-Address found: NAS-Identifier is not read
  }
  const auto value = [&](uint8_t field) {
    return at[field] == 0 ? std::span<const uint8_t>() : raw.subspan(at[field], length[field]);
  };
  key.session_id = value(kSessionIdField);
  key.status_type = value(kStatusTypeField);
  key.nas_type = 0;
  key.nas = {};
  if (at[kNASIPField] != 0) {
    key.nas = value(kNASIPField);
    key.nas_type = kNASIPAddress;
  } else if (at[kNASIdField] != 0) {
    key.nas = value(kNASIdField);
    key.nas_type = kNASIdentifier;
  }
  key.delay = 0;
  if (at[kDelayField] != 0 && length[kDelayField] == 4) {
    const uint8_t* delay = raw.data() + at[kDelayField];
    key.delay = uint32_t{delay[0]} << 24 | uint32_t{delay[1]} << 16 | uint32_t{delay[2]} << 8 | delay[3];
  }
}

Tracker::Tracker(TrackerOptions options)
    : options_(options), answered_(options_.timeout.count(), 2 * options_.max_open) {
  if (options_.facts_capacity > 0) facts_ = std::make_unique<FactsLog>(options_.facts_capacity);
}

Tracker::~Tracker() = default;

// Fills in key where it stands: a key made apart and copied was read back
// whole just after being written a word at a time, a stall on every packet.
[[gnu::always_inline]] inline bool Tracker::KeyOf(const radius::Packet& p, bool request, Key& key) const {
  const auto src = p.SrcIP();
  const auto dst = p.DstIP();
  if (!src || !dst) return false;  // a detail record: no addresses to pair by
  if (options_.mirrored) {
    // Every datagram comes from the mirroring host to the listening port: the
    // sender, the identifier and the family are all there is to go by.
    const uint64_t length = PackAddress(*src, key.client);
    key.rest = uint64_t{p.Identifier()} << 8 | Family(p.Code()) | length << 48;
    return true;
  }
  // An answer travels the reverse way: from the server to the client.
  const uint64_t client_length = PackAddress(request ? *src : *dst, key.client);
  const uint64_t server_length = PackAddress(request ? *dst : *src, key.server);
  const uint64_t client_port = request ? p.SrcPort() : p.DstPort();
  const uint64_t server_port = request ? p.DstPort() : p.SrcPort();
  key.rest =
      client_port << 32 | server_port << 16 | uint64_t{p.Identifier()} << 8 | client_length << 48 | server_length << 56;
  return true;
}

PacketFacts Tracker::Add(int64_t number, const radius::PacketRef& ref, radius::PacketRef* paired_request) {
  const radius::Packet& p = *ref;
  radius::PacketRef own_pairing;
  if (paired_request == nullptr) paired_request = &own_pairing;
  paired_request->Reset();
  const int64_t now = Nanos(p.Time());
  Expire(now);
  PacketFacts facts;
  uint8_t paired_carries = 0;
  const bool request = IsRequest(p.Code());
  if (request || IsAnswer(p.Code())) {
    if (Key key; KeyOf(p, request, key)) {
      const uint64_t key_hash = key.Hash();
      if (auto original = FindDuplicate(number, ref, key_hash, now)) {
        ++counts_.duplicates;
        facts.role = Role::Duplicate;
        facts.related = *original;
      } else if (request) {
        AddRequest(number, ref, key, key_hash, now, facts);
      } else {
        AddAnswer(number, p, key, key_hash, now, paired_request, paired_carries, facts);
      }
    }
  }
  if (options_.checker != nullptr) facts.checks = options_.checker->Check(p, paired_request->Get(), paired_carries);
  Record(number, facts);
  return facts;
}

void Tracker::Record(int64_t number, const PacketFacts& facts) {
  if (facts_ && (facts.role != Role::None || !facts.checks.Empty())) facts_->Put(number, facts);
}

// Twice as many buckets, the live datagrams chained again, oldest first.
void Tracker::GrowRecentHeads() {
  recent_heads_.assign(std::max<size_t>(64, 2 * recent_heads_.size()), kNoSeq);
  const size_t mask = recent_heads_.size() - 1;
  for (size_t i = 0; i < recent_.Size(); ++i) {
    Recent& r = recent_.At(i);
    uint32_t& head = recent_heads_[r.hash & mask];
    r.older = head;
    head = recent_front_ + static_cast<uint32_t>(i);
  }
}

[[gnu::always_inline]] inline std::optional<int64_t> Tracker::FindDuplicate(int64_t number,
                                                                            const radius::PacketRef& ref,
                                                                            uint64_t key_hash, int64_t now) {
  const radius::Packet& p = *ref;
  const int64_t window = options_.duplicate_window.count();
  const size_t capacity = std::max<size_t>(options_.max_recent, 1);
  while (!recent_.Empty() && (recent_.Size() >= capacity || now - recent_.Front().time_ns > window)) {
    recent_.Front().packet.Reset();
    recent_.Pop();
    ++recent_front_;
  }
  // The next to go, let go of at a later packet: by then its count is in the
  // cache rather than milliseconds old.
  if (!recent_.Empty()) __builtin_prefetch(recent_.Front().packet.Get(), 1);
  // At most half as many datagrams as buckets: chains of one or two.
  if (2 * (recent_.Size() + 1) > recent_heads_.size()) GrowRecentHeads();
  // The authenticator tells requests apart, and answers by their content; the
  // key brings in the addresses. The bytes themselves decide.
  const AuthenticatorWords authenticator = WordsOf(p.Authenticator());
  const uint64_t hash =
      HashWords(key_hash, authenticator[0], authenticator[1],
                uint64_t{p.Code()} << 40 | uint64_t{p.Identifier()} << 32 | uint64_t{p.SrcPort()} << 16 | p.DstPort());
  uint32_t& head = recent_heads_[hash & (recent_heads_.size() - 1)];
  // Each step goes to an older datagram, so the walk ends.
  for (uint32_t seq = head; IsRecent(seq);) {
    const Recent& r = recent_.At(seq - recent_front_);
    if (r.hash == hash && now - r.time_ns <= window) {
      const radius::Packet& q = *r.packet;
      if (q.SrcIP() == p.SrcIP() && q.DstIP() == p.DstIP() && q.SrcPort() == p.SrcPort() &&
          q.DstPort() == p.DstPort() && SameBytes(q.Raw(), p.Raw())) {
        return r.number;
      }
    }
    if (r.older - recent_front_ >= seq - recent_front_) break;
    seq = r.older;
  }
  // A place a datagram left was let go of then: its packet is empty.
  Recent& recent = recent_.Emplace();
  recent.hash = hash;
  recent.number = number;
  recent.time_ns = now;
  recent.packet = ref;
  recent.older = head;
  head = recent_front_ + static_cast<uint32_t>(recent_.Size() - 1);
  return std::nullopt;
}

uint32_t Tracker::FindKey(const Key& key, uint64_t hash) const {
  return key_index_.Find(hash, [&](uint32_t place) { return keys_[place].key == key; });
}

uint32_t Tracker::AddKey(const Key& key, uint64_t hash) {
  uint32_t place = 0;
  if (!free_keys_.empty()) {
    place = free_keys_.back();
    free_keys_.pop_back();
  } else {
    place = static_cast<uint32_t>(keys_.size());
    keys_.emplace_back();
  }
  KeyState& state = keys_[place];
  state.key = key;
  state.hash = hash;
  state.open.Clear();
  key_index_.Insert(hash, place);
  return place;
}

[[gnu::always_inline]] inline void Tracker::RemoveOpen(uint32_t key_place, uint32_t place) {
  KeyState& state = keys_[key_place];
  state.open.Remove(place);
  if (!state.open.Empty()) return;
  key_index_.Erase(state.hash, key_place);
  free_keys_.push_back(key_place);
}

Tracker::More& Tracker::MoreOf(uint32_t place) {
  Open& open = open_[place];
  More& more = more_[place];
  if (open.transmissions == 1) {
    more.last_request = open.request;
    more.last_sent = open.packet->Time();
    more.delay = open.resendable ? ResendKeyOf(open).delay : 0;
    more.resent.clear();
  }
  return more;
}

Tracker::ResendKey Tracker::ResendKeyOf(const Open& open) const {
  ResendKey key;
  ResendKeyIn(*open.packet, keys_[open.key].key.client, key);
  return key;
}

uint32_t Tracker::DelayOf(uint32_t place) const {
  const Open& open = open_[place];
  return open.transmissions > 1 ? more_[place].delay : ResendKeyOf(open).delay;
}

[[gnu::always_inline]] inline void Tracker::AddRequest(int64_t number, const radius::PacketRef& ref, const Key& key,
                                                       uint64_t key_hash, int64_t now, PacketFacts& facts) {
  const radius::Packet& p = *ref;
  uint32_t key_place = FindKey(key, key_hash);
  if (key_place == HashIndex::kNone) key_place = AddKey(key, key_hash);
  const AuthenticatorWords authenticator = WordsOf(p.Authenticator());

  // Joins the transaction at place; the delay, when a re-send brings a new one.
  auto join = [&](uint32_t place, std::optional<uint32_t> delay) {
    More& more = MoreOf(place);
    Open& open = open_[place];
    ++open.transmissions;
    more.last_request = number;
    more.last_sent = p.Time();
    if (delay) more.delay = *delay;
    more.resent.push_back(number);
    open.last_sent_ns = now;
    // To the newest end; when it was the only one, put back on an empty list,
    // which takes its new deadline as the next.
    Unlink(place);
    PutNewest(place);
    ++counts_.retransmissions;
    facts.role = Role::Retransmission;
    facts.related = open.request;
    facts.transmission = open.transmissions;
    facts.transmissions = open.transmissions;
    if (facts_) facts_->SetTransmissions(open.request, open.transmissions);
  };

  // The same request again, unanswered: a retransmission.
  {
    const std::span<const uint32_t> on_key = keys_[key_place].open.All();
    for (auto it = on_key.rbegin(); it != on_key.rend(); ++it) {
      const Open& open = open_[*it];
      if (open.authenticator == authenticator && open.code == p.Code()) {
        join(*it, std::nullopt);
        return;
      }
    }
  }

  // An accounting request re-sent with a new identifier and a higher delay.
  // The attributes are read for the re-send key; an Access-Request needs none.
  uint64_t resend_hash = 0;
  ResendKey resend;
  if (p.Code() == kAccountingRequest) ResendKeyIn(p, key.client, resend);
  const bool resendable = !resend.session_id.empty();
  if (resendable) {
    resend_hash = resend.Hash();
    const uint32_t found = resend_index_.Find(
        resend_hash, [&](uint32_t place) { return open_[place].resendable && ResendKeyOf(open_[place]) == resend; });
    if (found != HashIndex::kNone) {
      const uint32_t delay = resend.delay;
      if (open_[found].packet->Identifier() != p.Identifier() && delay > DelayOf(found)) {
        join(found, delay);
        More& more = more_[found];
        if (!open_[found].more_keys) {
          more.keys.clear();
          open_[found].more_keys = true;
        }
        more.keys.push_back(key_place);
        keys_[key_place].open.Add(found);
        return;
      }
      // The newer request is the one a re-send would repeat.
      resend_index_.Erase(resend_hash, found);
      open_[found].resendable = false;
    }
  }

  // A different request on a key still waiting for its answer reuses the
  // identifier: both stay open, the newer flagged.
  facts.role = Role::Request;
  if (!keys_[key_place].open.Empty()) {
    facts.role = Role::ReusedIdentifier;
    facts.related = open_[keys_[key_place].open.All().back()].request;
    ++counts_.reused_identifiers;
  }
  uint32_t place = 0;
  if (!free_open_.empty()) {
    place = free_open_.back();
    free_open_.pop_back();
  } else {
    place = static_cast<uint32_t>(open_.size());
    open_.emplace_back();
    more_.emplace_back();
    order_.emplace_back();
    resend_hashes_.push_back(0);
  }
  ++live_open_;
  Open& open = open_[place];
  open.request = number;
  open.first_ns = now;
  open.last_sent_ns = now;
  open.packet = ref;
  open.authenticator = authenticator;
  resend_hashes_[place] = resend_hash;
  open.key = key_place;
  open.transmissions = 1;
  open.code = p.Code();
  open.carries = p.Carries();
  open.resendable = resendable;
  open.more_keys = false;
  if (resendable) resend_index_.Insert(resend_hash, place);
  keys_[key_place].open.Add(place);
  PutNewest(place);
  if (live_open_ > options_.max_open) EvictOldest();
}

[[gnu::always_inline]] inline void Tracker::AddAnswer(int64_t number, const radius::Packet& p, const Key& key,
                                                      uint64_t hash, int64_t now, radius::PacketRef* paired,
                                                      uint8_t& paired_carries, PacketFacts& facts) {
  if (const uint32_t key_place = FindKey(key, hash); key_place != HashIndex::kNone) {
    const std::span<const uint32_t> on_key = keys_[key_place].open.All();
    // With the secret known and more than one request waiting on the key, the
    // Response Authenticator says which one the server answered.
    uint32_t proven = HashIndex::kNone;
    if (options_.checker != nullptr && on_key.size() > 1 && options_.checker->CanProve(p)) {
      for (auto it = on_key.rbegin(); it != on_key.rend() && proven == HashIndex::kNone; ++it) {
        const Open& open = open_[*it];
        if (Answers(p.Code(), open.code) && options_.checker->Proves(p, *open.packet)) proven = *it;
      }
    }
    for (auto it = on_key.rbegin(); it != on_key.rend(); ++it) {
      const Open& open = open_[*it];
      if (!Answers(p.Code(), open.code)) continue;
      if (proven != HashIndex::kNone && *it != proven) continue;
      facts.role = Role::Answer;
      facts.related = open.request;
      facts.latency = util::Duration(now - open.first_ns);
      facts.latency_last = util::Duration(now - open.last_sent_ns);
      facts.transmissions = open.transmissions;
      paired_carries = open.carries;
      // The request is let go of at the next packet, its count fetched meanwhile.
      __builtin_prefetch(open.packet.Get(), 1);
      End(*it, Outcome::Answered, &p, number, /*evicted=*/false, paired);  // changes on_key: return at once
      return;
    }
  }
  if (const int64_t answered = answered_.Get(key, hash, now); answered >= 0) {
    ++counts_.duplicate_responses;
    facts.role = Role::DuplicateResponse;
    facts.related = answered;
    return;
  }
  ++counts_.unmatched;
  facts.role = Role::Unmatched;
}

void Tracker::End(uint32_t place, Outcome outcome, const radius::Packet* answer, int64_t answer_number, bool evicted,
                  radius::PacketRef* request_to) {
  Open& open = open_[place];
  const int64_t answered_ns = answer != nullptr ? Nanos(answer->Time()) : 0;
  // It leaves the key it was first sent on, and those of its re-sends.
  const size_t more_keys = open.more_keys ? more_[place].keys.size() : 0;
  for (size_t k = 0; k <= more_keys; ++k) {
    const uint32_t key_place = k == 0 ? open.key : more_[place].keys[k - 1];
    const KeyState& state = keys_[key_place];
    if (outcome == Outcome::Answered) answered_.Put(state.key, state.hash, open.request, answered_ns);
    RemoveOpen(key_place, place);
  }
  if (open.resendable) resend_index_.Erase(resend_hashes_[place], place);

  if (answer != nullptr) {
    if (options_.keep_latencies) latencies_.push_back(util::Duration(answered_ns - open.first_ns));
    ++counts_.answered;
  } else {
    ++counts_.unanswered;
  }
  if (options_.hand_out || facts_) Describe(place, outcome, answer, answer_number, evicted);
  // The first transmission goes to the caller without a count taken and one
  // let go (two atomic operations an answer) where the transaction handed out
  // did not take it.
  if (request_to != nullptr) *request_to = open.packet ? std::move(open.packet) : completed_.back().request_packet;
  open.packet.Reset();
  Unlink(place);
  free_open_.push_back(place);
  --live_open_;
}

// The transaction, written where it is handed out.
void Tracker::Describe(uint32_t place, Outcome outcome, const radius::Packet* answer, int64_t answer_number,
                       bool evicted) {
  Open& open = open_[place];
  const More* more = open.transmissions > 1 ? &more_[place] : nullptr;
  const radius::Packet& first = *open.packet;
  Transaction& tx = completed_.emplace_back();
  tx.request = open.request;
  tx.last_request = more != nullptr ? more->last_request : open.request;
  tx.code = open.code;
  tx.identifier = first.Identifier();
  tx.client = Endpoint{first.SrcIP(), first.SrcPort()};
  tx.server = Endpoint{first.DstIP(), first.DstPort()};
  if (options_.describe) {
    const RequestFields fields = FieldsOf(first);
    AssignText(tx.user, fields[kUser]);
    AssignText(tx.calling_station_id, fields[kCallingStation]);
    AssignText(tx.nas_ip, fields[kNASIP]);
  }
  tx.transmissions = open.transmissions;
  tx.first_seen = first.Time();
  tx.last_sent = more != nullptr ? more->last_sent : first.Time();
  tx.outcome = outcome;
  tx.evicted = evicted;
  if (answer != nullptr) {
    tx.response = answer_number;
    tx.result_code = answer->Code();
    tx.answered_at = answer->Time();
    if (options_.describe) AssignText(tx.reply_message, Find(*answer, kReplyMessage));
  }
  if (facts_) {
    // Every transmission of the request shows how it ended.
    facts_->SetOutcome(tx.request, tx);
    if (more != nullptr) {
      for (const int64_t resent : more->resent) facts_->SetOutcome(resent, tx);
    }
  }
  if (options_.hand_out) {
    tx.request_packet = std::move(open.packet);
  } else {
    completed_.pop_back();
  }
}

void Tracker::PutNewest(uint32_t place) {
  order_[place] = Order{newest_, kNoPlace};
  if (newest_ != kNoPlace) {
    order_[newest_].newer = place;
  } else {
    oldest_ = place;
    SetNextExpiry();
  }
  newest_ = place;
}

void Tracker::Unlink(uint32_t place) {
  const Order order = order_[place];
  (order.newer != kNoPlace ? order_[order.newer].older : newest_) = order.older;
  if (order.older != kNoPlace) {
    order_[order.older].newer = order.newer;
  } else {
    oldest_ = order.newer;
    SetNextExpiry();
  }
}

void Tracker::ExpireDue(int64_t now_ns) {
  while (next_expiry_ns_ < now_ns) End(oldest_, Outcome::Unanswered, nullptr, -1);
}

// The open transaction whose latest transmission is the oldest.
void Tracker::EvictOldest() {
  if (oldest_ == kNoPlace) return;
  ++counts_.evicted;
  End(oldest_, Outcome::Unanswered, nullptr, -1, /*evicted=*/true);
}

void Tracker::Finish() {
  // In the order they began.
  std::vector<std::pair<int64_t, uint32_t>> open;
  for (uint32_t place = oldest_; place != kNoPlace; place = order_[place].newer) {
    open.emplace_back(open_[place].request, place);
  }
  std::sort(open.begin(), open.end());
  for (const auto& [request, place] : open) End(place, Outcome::Unanswered, nullptr, -1);
}

void Tracker::Tick(util::Timestamp now) { Expire(Nanos(now)); }

void Tracker::TakeCompleted(std::vector<Transaction>& out) {
  if (out.empty()) {
    out.swap(completed_);  // the caller's room comes back for the next ones
  } else {
    for (Transaction& tx : completed_) out.push_back(std::move(tx));
  }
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
