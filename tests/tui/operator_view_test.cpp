// What an operator reads on the main and sessions pages: messages that stay
// long enough to be read, a failed capture in full at 80 columns, a parse
// error while a filter is typed, the footer on a narrow screen, the sessions
// timeline under the keyboard, and the smaller things a key leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <chrono>
#include <string>
#include <vector>

#include "auth/auth_test_packets.hpp"
#include "support/radius_message.hpp"
#include "support/test_support.hpp"
#include "tui/app_harness.hpp"
#include "tui/golden_screen.hpp"
#include "tui/help_text.hpp"
#include "tui/session_format.hpp"
#include "ui/form.hpp"
#include "ui/list.hpp"
#include "ui/markup.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;
using ui::Key;
using ui::KeyCode;
using ui::test::ColourOf;
using ui::test::PlainText;

// 2024-03-05 14:03:07 UTC.
constexpr int64_t kT0 = 1709647387;

class OperatorView : public test::AppHarness {
 protected:
  void Refreshes(int n) {
    for (int i = 0; i < n; ++i) OnUi([&] { app_->RefreshNow(); });
  }
  // The screen as drawn now, after every key pressed before.
  ui::Canvas Screen() {
    EXPECT_TRUE(app_->Application().QueueUpdateDraw([] {}).Wait());
    ui::Canvas shown;
    OnUi([&] { shown = app_->Application().GetCanvas(); });
    return shown;
  }
  // The screen's rows run together: a wrapped line reads as one.
  std::string Flowing() {
    const ui::Canvas c = Screen();
    std::string all;
    for (int y = 0; y < c.Height(); ++y) all += c.RowText(y);
    return all;
  }
  // Export through the dialog's own keys, to path with the default format.
  void ExportTo(const std::string& path) {
    Press(KeyCode::F5);
    auto form = std::dynamic_pointer_cast<ui::Form>(Focus());
    ASSERT_TRUE(form);
    OnUi([&] {
      form->InputFieldNamed("Path")->SetText(path);
      form->SetFocusedIndex(2);
    });
    Press(KeyCode::Enter);
  }

  static radius::PacketRef Accounting(uint32_t status, int seconds, uint32_t session_time) {
    return Message(4, static_cast<uint8_t>(seconds))
        .User("dana")
        .NAS("10.0.0.1")
        .From("10.0.0.1")
        .SessionId("S-62")
        .Status(status)
        .SessionTime(session_time)
        .AtUnix(kT0 + seconds)
        .Build();
  }
};

// An export writes what the headless outputs write of each packet: its number
// and what pairing found (the answer's latency, the request it answers).
TEST_F(OperatorView, AnExportCarriesWhatPairingFound) {
  Start();
  Feed({Message(1, 7).Auth(7).User("erin").From("10.0.0.1").To("10.0.0.2").Ports(5000, 1812).AtUnix(kT0).Build(),
        Message(2, 7).From("10.0.0.2").To("10.0.0.1").Ports(1812, 5000).AtUnix(kT0, 20000000).Build()});
  testing::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  ExportTo(path);
  std::ifstream in(path + ".json");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << MessageLine();
  EXPECT_NE(lines[0].find("\"number\":1,"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"response_to\":1,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"latency_ms\":20"), std::string::npos) << lines[1];
}

// With the shared secret, an export carries the verdicts and, when the run
// reveals passwords, the clear text marked as revealed; the secret itself is
// written nowhere: not to the file, the screen or the message line.
TEST_F(OperatorView, AnExportCarriesTheVerdictsAndNeverTheSecret) {
  using auth::testing::DecodeBetween;
  const std::string secret(auth::testing::kRFCSecret);
  auth::Verifier verifier(auth::SecretBook::Make(secret, {}));
  auth::Revealer revealer(testing::BuiltinDictionary(), verifier.Secrets());
  UseSecrets(verifier, &revealer);
  Start();
  Feed({DecodeBetween(auth::testing::kRFCAccessRequest, "192.168.1.16", "192.168.1.1"),
        DecodeBetween(auth::testing::kRFCAccessAccept, "192.168.1.1", "192.168.1.16", 1812, 1645)});
  testing::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  ExportTo(path);
  std::ifstream in(path + ".json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(text.find("\"revealed\""), std::string::npos) << text;
  EXPECT_NE(text.find("arctangent"), std::string::npos) << text;
  EXPECT_NE(text.find("\"authenticator\":\"valid\""), std::string::npos) << text;
  EXPECT_EQ(text.find(secret), std::string::npos) << text;
  EXPECT_EQ(Flowing().find(secret), std::string::npos);
  EXPECT_EQ(MessageLine().find(secret), std::string::npos);
}

// The outcome of an export stays through any number of refreshes, in full at
// 80 columns, and a key within its time leaves it.
TEST_F(OperatorView, AnExportErrorOutlivesTheRefreshes) {
  UseScreenSize(80, 24);
  Start();
  Feed({Message(1, 1).User("a").Build()});
  testing::TempDir dir;
  const std::string path = (dir.path() / "missing" / "out").string();
  ExportTo(path);
  EXPECT_EQ(Front(), "main");
  const std::string error = "Export error: open " + path + ".json: no such file or directory";
  Refreshes(3);
  Press(KeyCode::Down);
  const std::string message = MessageLine();
  EXPECT_EQ(PlainText(message), " " + error);
  EXPECT_EQ(ColourOf(message, error), ui::colors::kRed) << message;
  EXPECT_NE(Flowing().find(error), std::string::npos) << test::ScreenText(Screen());
}

// Once its time is up a message goes at the next key, never by itself: one
// that came while the user looked away waits to be seen.
TEST_F(OperatorView, AMessageWhoseTimeIsUpGoesAtTheNextKey) {
  message_time_ = std::chrono::milliseconds(0);
  Start();
  Press(KeyCode::F2);
  Type("acct");
  Press(KeyCode::Tab);
  const std::string candidates = PlainText(MessageLine());
  EXPECT_TRUE(candidates.starts_with(" Acct-")) << candidates;
  EXPECT_NE(candidates.find("(+7 more)"), std::string::npos) << candidates;
  Refreshes(3);
  EXPECT_EQ(PlainText(MessageLine()), candidates) << "the refresh leaves it";
  Press(KeyCode::End);
  EXPECT_EQ(MessageLine(), "");
  EXPECT_EQ(app_->FilterInput()->Text(), "acct") << "the key still does its work";
}

// "r" with nowhere to go says why on the message line.
TEST_F(OperatorView, WhyRCannotMoveIsAMessage) {
  Start();
  Feed({Message(1, 9).User("a").From("10.0.0.1").To("10.0.0.2").Build()});
  Press(Key::Character('r'));
  const std::string message = MessageLine();
  EXPECT_EQ(PlainText(message), " No answer yet");
  EXPECT_EQ(ColourOf(message, "No answer yet"), ui::colors::kYellow) << message;
}

// A failed capture at 80×24: the status line marks it, the message line gives
// it whole, wrapped, in red.
TEST_F(OperatorView, ACaptureFailureReadsInFullAt80Columns) {
  UseTimeZone("UTC");
  UseScreenSize(80, 24);
  Start();
  app_->ReportCaptureError(
      "listen udp 127.0.0.1:1813: bind: address already in use (another vexlon, or a RADIUS server, holds the port)");
  Refreshes(1);
  const std::string status = Status();
  EXPECT_TRUE(PlainText(status).ends_with("  │  Capture failed")) << status;
  EXPECT_EQ(ColourOf(status, "Capture failed"), ui::colors::kRed) << status;
  const ui::Canvas screen = Screen();
  EXPECT_TRUE(test::MatchesGolden("capture_failed_80x24.txt", test::ScreenText(screen)));
  EXPECT_TRUE(test::MatchesGolden("capture_failed_80x24.colours.txt", test::ColourMap(screen)));
}

// The status line marks how the source ended; the message line, never cut,
// says what it means.
TEST_F(OperatorView, TheEndOfTheSourceSaysWhatEndedIt) {
  const struct {
    SourceEnd end;
    const char* said;
    const char* message;
  } cases[] = {{SourceEnd::EndOfInput, "End of file", " End of file: everything it held is listed"},
               {SourceEnd::Duration, "Duration reached", " Duration reached: the capture has stopped"}};
  Start();
  for (const auto& c : cases) {
    app_->ReportSourceEnded(c.end);
    Refreshes(1);
    const std::string status = Status();
    EXPECT_TRUE(PlainText(status).ends_with(std::string("  │  ") + c.said)) << status;
    EXPECT_EQ(ColourOf(status, c.said), ui::colors::kAqua) << status;
    const std::string message = MessageLine();
    EXPECT_EQ(PlainText(message), c.message);
    EXPECT_EQ(ColourOf(message, c.said), ui::colors::kAqua) << message;
  }
}

// While the text does not parse, the status line says where and why, first,
// where an 80-column screen shows it; the last good filter stays in force
// meanwhile.
TEST_F(OperatorView, AnInvalidFilterShowsItsParseError) {
  Start();
  Press(KeyCode::F2);
  Type("User-Name ==");
  const std::string status = Status();
  const std::string plain = PlainText(status);
  EXPECT_TRUE(plain.starts_with(" Filter: parse error at position 12: ")) << plain;
  EXPECT_NE(plain.find("  │  Source: UDP mirror :1813  │  Captured: 0"), std::string::npos) << plain;
  EXPECT_EQ(ColourOf(status, "Filter: parse error"), ui::colors::kRed) << status;
  Refreshes(1);
  EXPECT_NE(PlainText(Status()).find("Filter: parse error at position 12"), std::string::npos) << "kept by the refresh";
  Type(" \"x\"");
  EXPECT_TRUE(PlainText(Status()).starts_with(" Source: ")) << Status();
}

// At 80 columns the footer gives up its separators and longer words, and then
// the least needed keys, before the quit key.
TEST_F(OperatorView, TheFooterKeepsTheQuitKeyOnANarrowScreen) {
  const struct {
    int width;
    std::string footer;
  } cases[] = {
      {120, std::string(PlainText(FooterText()))},
      {100, " F1 Help│F2 Filter│F3 Sessions│F4 Stats│F5 Export│? Presets│Tab Switch│s Follow│r Related│F10 Quit"},
      {80, " F1 Help│F2 Filter│F3 Sess│F4 Stats│F5 Exp│? Presets│s Follow│r Rel│F10 Quit"},
      {40, " F1 Help│F2 Filter│s Follow│F10 Quit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainText(FooterText(c.width)), c.footer) << c.width;
    EXPECT_LE(ui::MarkupWidth(FooterText(c.width)), c.width) << c.width;
  }
  UseScreenSize(80, 24);
  Start();
  std::string footer = Screen().RowText(23);
  while (!footer.empty() && footer.back() == ' ') footer.pop_back();
  EXPECT_EQ(footer, cases[2].footer);
}

// The sessions are gathered only for the page that shows them: brought to
// the front, it shows those that began while another page was in front,
// without waiting for the next refresh.
TEST_F(OperatorView, TheSessionsPageIsCurrentAsItComesToTheFront) {
  UseScreenSize(100, 30);
  Start();
  Feed({Accounting(testing::kStart, 0, 0)});
  Refreshes(1);  // with the packet list in front
  Press(KeyCode::F3);
  EXPECT_NE(test::ScreenText(Screen()).find("dana"), std::string::npos) << test::ScreenText(Screen());
}

// Tab on the sessions page hands the keyboard to the timeline, which then
// scrolls through all 62 packets; the refresh keeps it current where it was
// scrolled to while the session stays selected.
TEST_F(OperatorView, TheSessionTimelineTakesTheKeyboardAndKeepsUp) {
  UseTimeZone("UTC");
  UseScreenSize(100, 30);
  Start();
  std::vector<radius::PacketRef> packets{Accounting(testing::kStart, 0, 0)};
  for (int i = 1; i < 62; ++i) packets.push_back(Accounting(testing::kInterimUpdate, i, static_cast<uint32_t>(i * 60)));
  Feed(packets);
  Press(KeyCode::F3);
  Refreshes(1);
  auto timeline = app_->Sessions()->Detail();
  const std::string last = "14:04:08.000  Acct-Req      Interim-Update";
  EXPECT_EQ(Flowing().find(last), std::string::npos) << "the first lines only";
  Press(KeyCode::End);
  EXPECT_EQ(Flowing().find(last), std::string::npos) << "End moved the table, not the timeline";

  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), timeline);
  EXPECT_EQ(timeline->BorderColor(), ui::colors::kAqua);
  EXPECT_EQ(app_->Sessions()->Table()->BorderColor(), ui::colors::kGray);
  Press(KeyCode::End);
  EXPECT_NE(Flowing().find(last), std::string::npos) << test::ScreenText(Screen());
  Press(KeyCode::PageUp);
  EXPECT_EQ(Flowing().find(last), std::string::npos) << test::ScreenText(Screen());
  int offset = 0;
  OnUi([&] { offset = timeline->ScrollOffset(); });
  EXPECT_GT(offset, 0);

  // Another packet of the live session: the pane has it at the next refresh,
  // with the duration it reports, and stays where it was scrolled to.
  Feed({Accounting(testing::kInterimUpdate, 62, 3720)});
  Refreshes(1);
  std::string text;
  int now_offset = -1;
  OnUi([&] {
    text = PlainText(timeline->Text());
    now_offset = timeline->ScrollOffset();
  });
  EXPECT_NE(text.find("14:04:09.000  Acct-Req      Interim-Update"), std::string::npos) << text;
  EXPECT_NE(text.find("Duration: " + FormatSessionDuration(std::chrono::seconds(3720))), std::string::npos) << text;
  EXPECT_EQ(now_offset, offset);

  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), app_->Sessions()->Table());
  EXPECT_EQ(timeline->BorderColor(), ui::colors::kGray);
  // Shown again, the page gives the keyboard to its table.
  Press(KeyCode::Tab);
  Press(KeyCode::F3);
  Press(KeyCode::F3);
  EXPECT_EQ(Focus(), app_->Sessions()->Table());
}

// "c" empties the list and the detail pane, its title too.
TEST_F(OperatorView, ClearingEmptiesTheDetailTitle) {
  Start();
  Feed({Message(1, 1).User("a").Build(), Message(1, 2).User("b").Build()});
  Press(KeyCode::Down);
  std::string title;
  OnUi([&] { title = app_->DetailView()->Title(); });
  ASSERT_NE(title, " Packet Detail ");
  Press(Key::Character('c'));
  OnUi([&] { title = app_->DetailView()->Title(); });
  EXPECT_EQ(title, " Packet Detail ");
}

// Escape with the Format list open closes the list, as in any dialog; the
// next one leaves the page.
TEST_F(OperatorView, EscapeClosesTheOpenFormatListFirst) {
  Start();
  Press(KeyCode::F5);
  auto form = std::dynamic_pointer_cast<ui::Form>(Focus());
  ASSERT_TRUE(form);
  Press(KeyCode::Enter);
  bool open = false;
  OnUi([&] { open = form->DropDownNamed("Format")->IsOpen(); });
  ASSERT_TRUE(open);
  Press(KeyCode::Escape);
  OnUi([&] { open = form->DropDownNamed("Format")->IsOpen(); });
  EXPECT_FALSE(open);
  EXPECT_EQ(Front(), "export");
  Press(KeyCode::Escape);
  EXPECT_EQ(Front(), "main");
  Press(KeyCode::F5);
  OnUi([&] { open = form->DropDownNamed("Format")->IsOpen(); });
  EXPECT_FALSE(open) << "opened again, closed";
}

// A presets file that does not parse: the picker says so, and why.
TEST_F(OperatorView, APresetsFileThatDoesNotParseSaysWhyInThePicker) {
  testing::TempDir dir;
  dir.Write("filters.yaml", "presets:\n  a:\n    name: [unclosed\n");
  config_path_ = (dir.path() / "vexlon.yaml").string();
  UseScreenSize(160, 30);
  Start();
  Press(Key::Character('?'));
  ASSERT_EQ(Front(), "presets");
  const std::string screen = test::ScreenText(Screen());
  EXPECT_NE(screen.find("Presets file not read"), std::string::npos) << screen;
  EXPECT_NE(screen.find("parsing " + (dir.path() / "filters.yaml").string() + ": "), std::string::npos) << screen;
}

}  // namespace
}  // namespace vexlon::tui
