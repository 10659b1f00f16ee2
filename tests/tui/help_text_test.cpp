// The help page teaches what works: every filter example it shows compiles,
// and the keys it lists are the ones the interface answers to.
#include "tui/help_text.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "filter/filter.hpp"
#include "support/radius_message.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using ui::test::ColourOf;
using ui::test::PlainText;

// The examples of the Filter Syntax section: the green text of each line.
TEST(HelpText, EveryFilterExampleCompiles) {
  const std::string help(HelpText());
  const std::string plain = PlainText(help);
  const size_t from = plain.find("Filter Syntax:");
  const size_t to = plain.find("Compound Filters:");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::istringstream lines(plain.substr(from, to - from));
  int examples = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ")) continue;
    // The example runs up to the blanks before its explanation.
    const size_t end = line.find("   ", 2);
    const std::string example = line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    EXPECT_EQ(ColourOf(help, example), ui::colors::kGreen) << example;
    auto compiled = filter::Compile(example, &testing::BuiltinDictionary());
    EXPECT_TRUE(compiled) << example << ": " << (compiled ? "" : compiled.error().Message());
    ++examples;
  }
  EXPECT_GE(examples, 14);
  for (const char* field :
       {"packet.latency > 100", "packet.unanswered", "packet.retransmission", "packet.duplicate", "packet.unmatched"}) {
    EXPECT_NE(plain.find("  " + std::string(field) + " "), std::string::npos) << field;
  }
}

// The negation example leaves out what it names, and only that.
TEST(HelpText, TheNegationExampleLeavesOutInterimUpdates) {
  const std::string example = "NOT Acct-Status-Type == Interim-Update";
  EXPECT_NE(PlainText(HelpText()).find("  " + example + "  "), std::string::npos);
  auto compiled = filter::Compile(example, &testing::BuiltinDictionary());
  ASSERT_TRUE(compiled) << compiled.error().Message();
  EXPECT_FALSE((*compiled)->Match(*testing::Message(4, 1).Status(testing::kInterimUpdate).Build()));
  EXPECT_TRUE((*compiled)->Match(*testing::Message(4, 2).Status(testing::kStart).Build()));
  EXPECT_TRUE((*compiled)->Match(*testing::Message(1, 3).User("a").Build()));
}

TEST(HelpText, TheRelatedKeyIsListedAndInTheFooter) {
  EXPECT_NE(PlainText(HelpText()).find("\n  r          Related packet: a request's answer"), std::string::npos);
  EXPECT_NE(PlainText(FooterText()).find("│ r Related │ F10 Quit"), std::string::npos);
}

}  // namespace
}  // namespace vexlon::tui
