// An attribute's value text is one definition (AVP::ValueText): what a filter
// compares, what the session fields hold and what every output format prints
// must agree, also for attributes a detail file spells in a form their type
// cannot hold, which keep the text they were read from.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "capture/detail_record.hpp"
#include "filter/filter.hpp"
#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "radius/embedded.hpp"
#include "session/packet_fields.hpp"

namespace vexlon::session {
namespace {

struct Case {
  std::string_view name;  // the attribute, as the dictionary and the CSV header name it
  Field field;
  std::string_view shown;  // the text the record gives it
  bool read_text;          // kept as read: the type cannot hold the text
};

// Address and enumerated attributes whose text is not an address or a known name,
// and one that converts, as the control.
constexpr Case kCases[] = {
    {"NAS-IP-Address", Field::NASIPAddress, "nas-7.example", true},
    {"Framed-IP-Address", Field::FramedIPAddress, "pending", true},
    {"Acct-Status-Type", Field::AcctStatusType, "Interim-Update", false},
    {"User-Name", Field::UserName, "bob@example.com", false},
};

std::string Formatted(std::string_view format, const radius::Packet& packet) {
  output::StringWriter out;
  auto formatter = output::NewFormatter(format, out);
  EXPECT_TRUE(formatter.has_value()) << format;
  if (!formatter) return {};
  EXPECT_TRUE((*formatter)->WritePacket(packet).has_value()) << format;
  EXPECT_TRUE((*formatter)->Flush().has_value()) << format;
  return out.Str();
}

std::vector<std::string> SplitCSVLine(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

TEST(AttributeText, DetailRecordTextIsTheSameEverywhere) {
  auto dict = radius::LoadEmbeddedDictionaries();
  std::vector<std::string> lines_text = {"Packet-Type = Accounting-Request"};
  for (const Case& c : kCases) lines_text.push_back(std::string(c.name) + " = " + std::string(c.shown));
  std::vector<std::string_view> lines(lines_text.begin(), lines_text.end());
  auto parsed = capture::ParseDetailRecord(lines, util::Timestamp::UTC(1700000000LL * 1000000000), *dict);
  ASSERT_TRUE(parsed.has_value());
  const radius::Packet& packet = **parsed;

  PacketFields fields(packet);
  const std::string text = Formatted("text", packet);
  const std::string detail = Formatted("detail", packet);
  const auto json = nlohmann::json::parse(Formatted("json", packet));
  std::stringstream csv(Formatted("csv", packet));
  std::string header_line, row_line;
  std::getline(csv, header_line);
  std::getline(csv, row_line);
  const auto header = SplitCSVLine(header_line);
  const auto row = SplitCSVLine(row_line);
  ASSERT_EQ(header.size(), row.size()) << row_line;

  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name));
    const radius::AVP* avp = packet.Get(c.name);
    ASSERT_NE(avp, nullptr);
    EXPECT_EQ(avp->ShowsReadText(), c.read_text);
    radius::ValueTextBuffer buf;
    ASSERT_EQ(avp->ValueText(buf), c.shown);

    // The filter compares that text, and the session fields hold it.
    const std::string expression = std::string(c.name) + " == \"" + std::string(c.shown) + "\"";
    auto f = filter::Compile(expression, dict.get());
    ASSERT_TRUE(f.has_value()) << expression;
    EXPECT_TRUE(filter::Match(f->get(), packet)) << expression;
    auto contains = filter::Compile(std::string(c.name) + " contains \"" + std::string(c.shown) + "\"", dict.get());
    ASSERT_TRUE(contains.has_value());
    EXPECT_TRUE(filter::Match(contains->get(), packet));
    EXPECT_EQ(fields.Text(c.field), c.shown);

    // Every output format prints it.
    EXPECT_NE(text.find(" = " + std::string(c.shown) + "\n"), std::string::npos) << text;
    const bool quoted = radius::IsStringType(avp->DataType());
    const std::string detail_value = quoted ? "\"" + std::string(c.shown) + "\"" : std::string(c.shown);
    EXPECT_NE(detail.find("\t" + std::string(c.name) + " = " + detail_value + "\n"), std::string::npos) << detail;
    EXPECT_EQ(json["attributes"][std::string(c.name)], c.shown) << json.dump();
    int columns = 0;
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] != c.name) continue;
      ++columns;
      EXPECT_EQ(row[i], c.shown) << header_line << "\n" << row_line;
    }
    EXPECT_EQ(columns, 1) << header_line;
  }
}

}  // namespace
}  // namespace vexlon::session
