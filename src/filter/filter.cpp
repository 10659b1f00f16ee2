/*
 * Compiles filter text: TrimSpace strips Unicode white space at both ends, Parse builds the tree,
 * and the constructor derives the predicate and the facts flag from that tree. It keeps the
 * trimmed text so that Copy can compile it anew.
 */
#include "filter/filter.hpp"

#include "filter/char_class.hpp"
#include "filter/names.hpp"
#include "filter/parser.hpp"
#include "util/text.hpp"

namespace vexlon::filter {

std::string_view TrimSpace(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    size_t at = i;
    int32_t c = util::DecodeUTF8(text, i);
    if (c >= 0 && IsSpace(static_cast<char32_t>(c))) continue;
    if (begin == text.size()) begin = at;
    end = i;
  }
  // begin keeps text.size() until a non-space character is seen, so all-space text gives {}; "  ab
  // " gives begin 2, end 4. Bytes that are not valid UTF-8 count as text, not as space.
  if (begin >= end) return {};
  return text.substr(begin, end - begin);
}

Filter::Filter(NodePtr root, std::string raw_expr, const radius::Dictionary* dict)
    : root_(std::move(root)),
      raw_expr_(std::move(raw_expr)),
      predicate_(BuildPredicate(*root_, dict)),
      dict_(dict),
      reads_facts_(filter::ReadsFacts(*root_)) {}

FilterPtr Filter::Copy() const {
  // The text compiled before, so it compiles again.
  return *Compile(raw_expr_, dict_);
}

util::Result<FilterPtr> Compile(std::string_view expression, const radius::Dictionary* dict) {
  std::string_view text = TrimSpace(expression);
  if (text.empty()) return FilterPtr();
  auto root = Parse(text);
  if (!root) return util::Fail(std::move(root.error()));
  return FilterPtr(new Filter(std::move(*root), std::string(text), dict));
}

}  // namespace vexlon::filter
