/*
 * Checks the markup that reports authenticator checks: the per-packet block of verdicts and flags,
 * the per-client panel with its wrong-secret hint, the status line's wrong-secret note, and how
 * revealed values are drawn. Plain strips the markup when a test needs the drawn text; the raw
 * markup is searched when colour tags matter.
 */
#include "tui/checks_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tui/status_line.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

using transaction::Verdict;

// The text the markup draws.
std::string Plain(const std::string& markup) { return ui::StripMarkup(markup); }

TEST(ChecksText, DetailBlockShowsVerdictsInTheirColoursAndEachFlag) {
  const struct {
    const char* name;
    transaction::PacketChecks checks;
    std::vector<std::string> markup;  // pieces the block must hold
  } cases[] = {
      {"forged answer",
       {Verdict::Invalid, Verdict::Absent, transaction::kAnswerWithoutMessageAuthenticator},
       {"[red]invalid", "[yellow]absent", "Access answer without Message-Authenticator"}},
      {"signed request", {Verdict::Valid, Verdict::Valid, 0}, {"Authenticator", "[green]valid"}},
      {"no secret",
       {Verdict::NotChecked, Verdict::Unverifiable, transaction::kMessageAuthenticatorNotFirst},
       {"[gray]unverifiable", "Message-Authenticator not the first attribute"}},
  };
  // Each case lists pieces the block must contain: verdicts joined to their colour tags, and one
  // sentence for each flag set.
  for (const auto& c : cases) {
    const std::string block = ChecksBlock(c.checks);
    for (const std::string& piece : c.markup)
      EXPECT_NE(block.find(piece), std::string::npos) << c.name << ": " << block;
  }
  // An all-default PacketChecks gives an empty block.
  EXPECT_EQ(ChecksBlock({}), "");
  // No line for a check that does not apply.
  EXPECT_EQ(Plain(ChecksBlock({Verdict::NotChecked, Verdict::Valid, 0})).find("\n  Authenticator"), std::string::npos);
}

TEST(ChecksText, PanelAndStatusLineNameTheClientWithAWrongSecret) {
  auth::ChecksSnapshot snapshot;
  // good passed all four of its checks and typo failed all three; only typo should get the hint.
  auth::ClientChecks good{
      .address = *util::IPAddr::Parse("10.0.0.1"), .has_secret = true, .packets = 4, .checkable = 4, .passed = 4};
  good.access_requests = 2;
  good.require = auth::RequireDecision::NotRequired;
  auth::ClientChecks typo{
      .address = *util::IPAddr::Parse("10.0.0.2"), .has_secret = true, .packets = 3, .checkable = 3, .failed = 3};
  snapshot.clients = {good, typo};
  const std::string panel = Plain(ChecksPanelText(snapshot));
  EXPECT_NE(panel.find("10.0.0.2"), std::string::npos) << panel;
  // find and rfind agree only when the hint appears exactly once.
  EXPECT_EQ(panel.find("wrong shared secret?"), panel.rfind("wrong shared secret?")) << panel;
  EXPECT_GT(panel.find("wrong shared secret?"), panel.find("10.0.0.2")) << panel;
  EXPECT_NE(panel.find("not required: no Access-Request carries Message-Authenticator"), std::string::npos) << panel;
  EXPECT_EQ(ChecksPanelText({}), "");

  StatusLine line;
  // Two clients with a wrong secret: the status names the one given and counts the other as '(+1
  // more)'.
  line.feed.wrong_secrets = 2;
  line.feed.wrong_secret_client = typo.address;
  const std::string status = StatusText(line);
  EXPECT_NE(status.find("[red]10.0.0.2: wrong shared secret? (+1 more)"), std::string::npos) << status;
  // With the count and the client cleared, the note is gone.
  line.feed.wrong_secrets = 0;
  line.feed.wrong_secret_client.reset();
  EXPECT_EQ(StatusText(line).find("wrong shared secret"), std::string::npos);
}

TEST(ChecksText, RevealedValuesAreMarkedAndGarbageIsRed) {
  // RevealedIn looks a value up by its first field, so 2 is found and 3 gives null; the second
  // field marks a value that decrypts to garbage.
  const std::vector<transaction::RevealedValue> revealed = {{2, false, "pa[ss]"}, {5, true, "decrypts to garbage"}};
  ASSERT_NE(RevealedIn(revealed, 2), nullptr);
  EXPECT_EQ(RevealedIn(revealed, 3), nullptr);
  const std::string clear = RevealedMarkup(*RevealedIn(revealed, 2));
  EXPECT_EQ(Plain(clear), "pa[ss]  (revealed)");  // a value never acts as a tag
  // rfind from position 0 returning 0 means the markup begins with the red tag.
  EXPECT_EQ(RevealedMarkup(*RevealedIn(revealed, 5)).rfind("[red]", 0), 0u);
}

}  // namespace
}  // namespace vexlon::tui
