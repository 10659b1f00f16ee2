#include "output/json_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexlon::output {
namespace {

std::string JSON(std::string_view s) {
  std::string out;
  AppendJSONString(out, s);
  return out;
}

// Plain text is passed over eight bytes at a time: a byte that needs care is
// found wherever it falls, in a whole word or in the bytes after the last.
TEST(JSONString, EscapesEveryByteThatNeedsItAtEveryPosition) {
  const struct {
    std::string in;
    std::string out;
  } specials[] = {
      {std::string(1, '\0'), "\\u0000"},
      {"\x1f", "\\u001f"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\x7f", "\\u007f"},
      {"\xff", "\\ufffd"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x80\xae", "\\u202e"},
      {" ", " "},
      {"~", "~"},
  };
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const auto& special : specials) {
        const std::string before(at, 'a');
        const std::string after(length - 1 - at, 'b');
        EXPECT_EQ(JSON(before + special.in + after), "\"" + before + special.out + after + "\"")
            << "length " << length << " at " << at << ": " << special.out;
      }
    }
  }
  EXPECT_EQ(JSON(""), "\"\"");
}

}  // namespace
}  // namespace vexlon::output
