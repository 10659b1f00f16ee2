#include "tui/attr_completer.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace vexlon::tui {
AttrCompleter::AttrCompleter(std::vector<std::string> names) : names_(std::move(names)) {
  std::sort(names_.begin(), names_.end());
  lower_.reserve(names_.size());
  for (const auto& n : names_) lower_.push_back(util::ToLowerASCII(n));
}

size_t AttrCompleter::WordStart(std::string_view text, size_t cursor) {
  cursor = std::min(cursor, text.size());
  size_t start = text.substr(0, cursor).find_last_of(" \"'(");
  return start == std::string_view::npos ? 0 : start + 1;
}

std::vector<std::string> AttrCompleter::Complete(std::string_view text, size_t cursor) const {
  std::vector<std::string> out;
  if (text.empty() || cursor == 0) return out;
  cursor = std::min(cursor, text.size());
  std::string_view word = text.substr(WordStart(text, cursor), cursor - WordStart(text, cursor));
  if (word.size() < 2) return out;
  const std::string p = util::ToLowerASCII(word);
  for (size_t i = 0; i < names_.size() && out.size() < kMaxCandidates; ++i) {
    if (lower_[i].starts_with(p)) out.push_back(names_[i]);
  }
  if (!out.empty()) return out;
  for (size_t i = 0; i < names_.size() && out.size() < kMaxCandidates; ++i) {
    if (lower_[i].find(p) != std::string::npos) out.push_back(names_[i]);
  }
  return out;
}

AttrCompleter::Completion AttrCompleter::ApplyCompletion(std::string_view text, size_t cursor, std::string_view name) {
  cursor = std::min(cursor, text.size());
  const size_t start = WordStart(text, cursor);
  Completion c;
  c.text.reserve(text.size() + name.size());
  c.text.append(text.substr(0, start));
  c.text.append(name);
  c.text.append(text.substr(cursor));
  c.cursor = start + name.size();
  return c;
}

}  // namespace vexlon::tui
