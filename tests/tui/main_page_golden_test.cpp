// The main page as a whole, on a small and a large terminal: the filter line,
// the status line, the packet table, the detail pane of the selected packet
// and the footer, compared cell by cell with the captures in golden/. Fixed
// packets, times and time zone make the screen the same on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "radius/decoder.hpp"
#include "support/radius_message.hpp"
#include "support/wire.hpp"
#include "tui/app_harness.hpp"
#include "tui/golden_screen.hpp"
#include "ui/canvas.hpp"

namespace vexlon::tui {
namespace {

using testing::WireBuilder;
using ui::KeyCode;

// 2024-03-05 14:03:07 UTC.
constexpr int64_t kT0 = 1709647387;

struct Endpoint {
  const char* ip;
  uint16_t port;
};
constexpr Endpoint kNAS{"10.0.0.1", 50123};
constexpr Endpoint kServer{"10.0.0.2", 1812};
constexpr Endpoint kAccounting{"10.0.0.2", 1813};
constexpr Endpoint kOtherNAS{"10.0.0.3", 41000};
constexpr Endpoint kDynamicAuthorisation{"10.0.0.1", 3799};

// A datagram as it crossed the wire, at kT0 + millis.
radius::PacketRef Datagram(const WireBuilder& wire, Endpoint from, Endpoint to, int64_t millis) {
  radius::Decoder decoder(testing::BuiltinDictionary());
  auto decoded = decoder.DecodeWithAddr(wire.Bytes(), util::IPAddr::Parse(from.ip), from.port,
                                        util::IPAddr::Parse(to.ip), to.port);
  if (!decoded) throw std::runtime_error("test datagram does not decode: " + decoded.error().Message());
  return testing::Restamp(**decoded, util::Timestamp::FromUnixLocal(kT0 + millis / 1000, (millis % 1000) * 1000000));
}

// Two users logging in, one session started and later changed by a CoA.
std::vector<radius::PacketRef> Exchange() {
  const std::string session = "S-0001";
  return {
      Datagram(WireBuilder(1, 1)
                   .String(1, "alice@corp.example")
                   .IPv4(4, "10.0.0.1")
                   .U32(5, 7)
                   .String(31, "02-00-00-00-00-01")
                   .String(87, "ge-0/0/7"),
               kNAS, kServer, 120),
      Datagram(WireBuilder(2, 1).IPv4(8, "100.64.0.7").U32(27, 3600), kServer, kNAS, 135),
      Datagram(WireBuilder(4, 2)
                   .String(1, "alice@corp.example")
                   .IPv4(4, "10.0.0.1")
                   .U32(5, 7)
                   .String(87, "ge-0/0/7")
                   .U32(40, testing::kStart)
                   .String(44, session)
                   .IPv4(8, "100.64.0.7")
                   .String(31, "02-00-00-00-00-01"),
               kNAS, kAccounting, 310),
      Datagram(WireBuilder(5, 2), kAccounting, kNAS, 318),
      Datagram(WireBuilder(1, 3).String(1, "bob").IPv4(4, "10.0.0.3").U32(5, 12), kOtherNAS, kServer, 2004),
      Datagram(WireBuilder(3, 3).String(18, "Bad password"), kServer, kOtherNAS, 2021),
      Datagram(WireBuilder(43, 9).String(1, "alice@corp.example").String(44, session).U32(27, 1800), kServer,
               kDynamicAuthorisation, 5500),
  };
}

class MainPageGolden : public test::AppHarness {
 protected:
  // The main page with the exchange listed and its accounting Start selected.
  void ShowExchange(int width, int height) {
    UseTimeZone("UTC");
    UseScreenSize(width, height);
    Start();
    Feed(Exchange());
    Press(KeyCode::Down);
    Press(KeyCode::Down);
  }

  // The screen as drawn with the status line refreshed now. The refresh task
  // may hand over counters it read before the last packet was counted, so a
  // capture is taken again until the line it shows is the current one.
  ui::Canvas Capture() {
    ui::Canvas shown;
    for (int attempt = 0; attempt < 5; ++attempt) {
      EXPECT_TRUE(app_->Application().QueueUpdateDraw([this] { app_->RefreshNow(); }).Wait());
      bool current = false;
      OnUi([&] {
        shown = app_->Application().GetCanvas();
        const std::string drawn_status = app_->StatusBar()->Text();
        app_->RefreshNow();
        current = app_->StatusBar()->Text() == drawn_status;
      });
      if (current) return shown;
    }
    ADD_FAILURE() << "the status line did not settle";
    return shown;
  }

  void ExpectGolden(const std::string& name) {
    const ui::Canvas screen = Capture();
    EXPECT_TRUE(test::MatchesGolden(name + ".txt", test::ScreenText(screen)));
    EXPECT_TRUE(test::MatchesGolden(name + ".colours.txt", test::ColourMap(screen)));
  }
};

TEST_F(MainPageGolden, SmallTerminal) {
  ShowExchange(80, 24);
  ExpectGolden("main_80x24");
}

TEST_F(MainPageGolden, LargeTerminal) {
  ShowExchange(200, 50);
  ExpectGolden("main_200x50");
}

// A filter typed and applied: the filter line shows it in the colour of a
// valid filter, the status line counts what it lets through.
TEST_F(MainPageGolden, LargeTerminalFiltered) {
  ShowExchange(200, 50);
  // The whole text at once: typed key by key, a prefix that lists nothing
  // would clear the selection on the way, whenever a draw came between keys.
  Press(KeyCode::F2);
  SetFilterText("NOT packet.type == Accounting-Response");
  Press(KeyCode::Enter);
  ExpectGolden("main_200x50_filtered");
}

}  // namespace
}  // namespace vexlon::tui
