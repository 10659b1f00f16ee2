#pragma once
// Attribute-name completion for the filter input: the word under the cursor
// against every attribute name the dictionary knows, by prefix first and by
// substring when no name starts with it, case-insensitively.
#include <string>
#include <string_view>
#include <vector>

namespace vexlon::tui {

class AttrCompleter {
 public:
  static constexpr size_t kMaxCandidates = 15;

  explicit AttrCompleter(std::vector<std::string> names);

  // Up to 15 names for the word that ends at cursor (a byte offset).
  std::vector<std::string> Complete(std::string_view text, size_t cursor) const;

  struct Completion {
    std::string text;
    size_t cursor = 0;
  };
  // text with the word that ends at cursor replaced by name.
  static Completion ApplyCompletion(std::string_view text, size_t cursor, std::string_view name);

  // Where the word that ends at cursor begins: after the last space, quote or
  // opening parenthesis before it. Operators and commas belong to words.
  static size_t WordStart(std::string_view text, size_t cursor);

  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;  // sorted by byte order
  std::vector<std::string> lower_;  // names_ in lower case, same order
};

}  // namespace vexlon::tui
