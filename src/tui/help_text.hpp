#pragma once
// The fixed texts of the main page: the footer's key summary and the help page.
#include <memory>
#include <string>
#include <string_view>

#include "ui/text_view.hpp"

namespace vexlon::tui {

// The footer in full.
std::string_view FooterText();
// The footer as it fits in width columns: the separators, then the labels
// shortened, then the least needed keys left out; the quit key always stays.
std::string FooterText(int width);
std::string_view HelpText();

// The footer line: the form of FooterText that fits the width it is drawn at.
class FooterBar : public ui::TextView {
 protected:
  void DrawContent(ui::Region& inner) override;
};

}  // namespace vexlon::tui
