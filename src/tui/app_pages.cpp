#include "tui/app.hpp"

namespace vexlon::tui {
namespace {

std::shared_ptr<ui::TextView> Placeholder(std::string title) {
  auto view = std::make_shared<ui::TextView>();
  view->SetBorder(true);
  view->SetBorderColor(ui::colors::kAqua);
  view->SetTitle(std::move(title));
  view->SetText("Coming soon. Esc returns to the packet list.");
  return view;
}

}  // namespace

// The pages behind F3, F4, F5 and "?", and what the shell hands them.
void App::BuildPages() {
  sessions_page_ = Placeholder(" Sessions ");
  sessions_focus_ = sessions_page_;
  stats_page_ = Placeholder(" Statistics ");
  export_page_ = Placeholder(" Export Filtered Packets (F5) ");
  presets_page_ = Placeholder(" Filter Presets (?) ");
  update_sessions_ = [](std::shared_ptr<const session::SessionList>) {};
  update_stats_ = [](const stats::Snapshot&) {};
}

}  // namespace vexlon::tui
