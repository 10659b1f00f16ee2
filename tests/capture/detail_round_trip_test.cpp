// A packet written in the detail layout and followed back from that text gives
// the same attributes: names, display values and tags.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/detail_record.hpp"
#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/wire.hpp"

namespace vexlon::capture {
namespace {

using vexlon::testing::WireBuilder;

// The record's lines (header first) as the follower cuts them.
std::vector<std::string> Lines(const std::string& text) {
  // Splits on newlines, keeping a last line that has none and adding no empty line after a final
  // newline: "a\nb\n" gives a and b. Empty lines in between are kept.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One attribute as compared. Equality and printing let EXPECT_EQ on two lists show which entry
// differs, in Name:tag = value form.
struct Attr {
  std::string name;
  std::string value;
  std::optional<uint8_t> tag;
  friend bool operator==(const Attr&, const Attr&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Attr& a) {
    os << a.name;
    if (a.tag) os << ':' << int{*a.tag};
    return os << " = " << a.value;
  }
};

// The name, shown value and tag of each attribute, in packet order.
std::vector<Attr> AttrsOf(const radius::Packet& p) {
  std::vector<Attr> out;
  for (const radius::AVP& a : p.Attributes()) out.push_back({std::string(a.Name()), a.StringValue(), a.Tag()});
  return out;
}

TEST(DetailRoundTripTest, WrittenRecordsFollowBackUnchanged) {
  vexlon::testing::ScopedTimeZone utc("UTC");
  auto dict = radius::LoadEmbeddedDictionaries();
  radius::Decoder decoder(*dict);
  // Each case is a packet built as wire bytes. For the tagged attributes the first value byte is
  // the tag, as the labels say. The last case mixes a vendor attribute with a plain integer.
  struct Case {
    const char* what;
    WireBuilder wire;
  } cases[] = {
      {"tagged tunnel attributes",
       std::move(
           WireBuilder(2).String(1, "bob").Raw(64, {1, 0, 0, 13}).Raw(65, {1, 0, 0, 6}).Raw(81, {1, '1', '0', '0'}))},
      {"tags up to 31, and a has-tag attribute without one",
       std::move(WireBuilder(2).Raw(64, {31, 0, 0, 13}).Raw(81, {0x1f, 'x'}).Raw(81, {'4', '2'}))},
      {"tagged integer without a value name", std::move(WireBuilder(2).Raw(64, {5, 0, 0, 99}))},
      {"integer without a value name",
       std::move(WireBuilder(4).String(1, "alice").U32(40, 99).U32(7, 1).IPv4(4, "192.0.2.1"))},
      {"vendor attributes", std::move(WireBuilder(4).VendorString(9, 1, "shell:priv-lvl=15").U32(46, 3600))},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decoder.Decode(c.wire.Bytes());
    ASSERT_TRUE(decoded) << decoded.error().Message();
    output::StringWriter out;
    auto formatter = output::NewFormatter("detail", out);
    ASSERT_TRUE(formatter);
    // The packet is written in the detail layout and flushed, so all of the text is in the writer
    // before it is split.
    ASSERT_TRUE((*formatter)->WritePacket(**decoded));
    ASSERT_TRUE((*formatter)->Flush());

    std::vector<std::string> lines = Lines(out.Str());
    ASSERT_GE(lines.size(), 2u);
    // The header line is dropped, as the follower would pass only attribute lines, so the decoded
    // packet's time is passed instead. The code and every attribute must then match the decoded
    // packet.
    std::vector<std::string_view> attribute_lines(lines.begin() + 1, lines.end());
    auto followed = ParseDetailRecord(attribute_lines, (*decoded)->Time(), *dict);
    ASSERT_TRUE(followed);
    EXPECT_EQ((*followed)->Code(), (*decoded)->Code()) << out.Str();
    EXPECT_EQ(AttrsOf(**followed), AttrsOf(**decoded)) << out.Str();
  }
}

}  // namespace
}  // namespace vexlon::capture
