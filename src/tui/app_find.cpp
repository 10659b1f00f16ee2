// Find on the main page: "f" opens a prompt where the footer was; Enter moves
// the selection to the next listed packet that matches, n and N to the next
// and previous ones. The list stays as it is (the filter is for narrowing it).
// And "t", which cycles the TIME column's modes.
#include <fmt/format.h>

#include "filter/filter.hpp"
#include "filter/unknown_names.hpp"
#include "tui/app.hpp"
#include "tui/packet_text.hpp"
#include "util/text.hpp"

namespace vexlon::tui {
namespace {

// Packets are read from the list in batches, each under one short hold of the
// feed's lock, so a search of a million rows never keeps the consumer waiting.
constexpr int kFindBatch = 512;

// What a find text matches: a filter expression when it is one, otherwise the
// text itself, in any case, within any attribute's value or the packet's type.
// A lone word parses as an expression too (the attribute exists); it counts
// as one only when the dictionary knows every name in it, so "alice" finds
// Alice while "Framed-IP-Address" finds packets that carry one.
class FindQuery {
 public:
  FindQuery(const std::string& text, const radius::Dictionary& dict) : lower_(util::ToLowerASCII(text)) {
    auto compiled = filter::Compile(text, &dict);
    if (compiled && *compiled && filter::UnknownNames(compiled->get(), dict).empty()) filter_ = *compiled;
  }
  bool NeedsFacts() const { return filter_ != nullptr; }
  bool Matches(const radius::Packet& packet, const transaction::PacketFacts* facts) const {
    if (filter_) return filter_->Match(packet, facts);
    if (Contains(CodeName(packet.Code())) || Contains(ShortCode(packet.Code()))) return true;
    std::string value;
    for (const radius::AVP& avp : packet.Attributes()) {
      value.clear();
      avp.AppendStringValue(value);
      if (Contains(value)) return true;
    }
    return false;
  }

 private:
  bool Contains(std::string_view text) const { return util::ToLowerASCII(text).find(lower_) != std::string::npos; }
  std::string lower_;
  filter::FilterPtr filter_;
};

}  // namespace

void App::OpenFind() {
  find_open_ = true;
  find_input_->SetText(find_text_);
  // The prompt takes the footer's line while it is open.
  LayOutMainPage(find_input_);
  app_.SetFocus(find_input_);
}

void App::CloseFind() {
  find_open_ = false;
  LayOutMainPage(footer_bar_);
  app_.SetFocus(packet_table_);
}

void App::OnFindDone(ui::Key key) {
  const std::string text = find_input_->Text();
  CloseFind();
  if (key.code != ui::KeyCode::Enter || text.empty()) return;
  find_text_ = text;
  FindNext(true);
}

void App::FindNext(bool forward) {
  if (find_text_.empty()) {
    Notify("Nothing to find yet: f opens the prompt");
    return;
  }
  const FindQuery query(find_text_, dict_);
  // Rows may have arrived since the last draw: the selection is brought in
  // line with them first, as a draw would.
  packet_table_->Prepare();
  const feed::ListFrame frame = feed_.Frame();
  const int size = static_cast<int>(frame.size);
  if (size == 0) {
    Notify("Not found: " + find_text_);
    return;
  }
  int start = -1;
  if (selected_number_) start = feed_.IndexOf(frame, *selected_number_);
  if (start < 0) start = forward ? -1 : size;
  // Every other row once, beginning beside the selection and wrapping round
  // the end of the list.
  const int step = forward ? 1 : -1;
  std::vector<int> indexes;
  for (int done = 0; done < size;) {
    indexes.clear();
    for (; done < size && static_cast<int>(indexes.size()) < kFindBatch; ++done) {
      indexes.push_back((((start + step * (done + 1)) % size) + size) % size);
    }
    const std::vector<feed::Listed> rows = feed_.Rows(frame, indexes);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].packet) continue;
      std::optional<transaction::PacketFacts> facts;
      if (query.NeedsFacts()) facts = feed_.FactsOf(rows[i].number);
      if (!query.Matches(*rows[i].packet, facts ? &*facts : nullptr)) continue;
      if (!packet_table_->SelectKey(static_cast<uint64_t>(rows[i].number))) continue;
      const bool wrapped = forward ? indexes[i] <= start : indexes[i] >= start;
      Notify(fmt::format("Found {} of {}{}", indexes[i] + 1, size,
                         wrapped ? (forward ? " (from the top)" : " (from the bottom)") : ""));
      return;
    }
  }
  Notify("Not found: " + find_text_);
}

void App::CycleTimeMode() {
  table_source_->SetTimeMode(NextTimeMode(table_source_->GetTimeMode()));
  Notify(fmt::format("Time: {}", TimeModeName(table_source_->GetTimeMode())));
}

}  // namespace vexlon::tui
