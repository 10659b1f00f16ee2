#include "tui/app.hpp"

namespace vexlon::tui {

// Every key comes here first. True consumes it; false passes it on to the
// focused widget unchanged.
bool App::HandleKey(const ui::Key& key) {
  ExpireMessage();
  const auto focus = app_.GetFocus();
  const bool input_focused = focus == filter_input_;
  const bool table_focused = focus == packet_table_;
  const std::string front = pages_->FrontPage();

  switch (key.code) {
    case ui::KeyCode::Tab:
      if (input_focused) {
        CompleteFilter();
        return true;
      }
      // The sessions page has two panes of its own; elsewhere than on the main
      // page the panes Tab would move between are hidden, and the page in front
      // gets Tab for itself (the export form moves to its next field).
      if (front == "sessions") {
        app_.SetFocus(sessions_view_->ToggleFocus());
        return true;
      }
      if (front != "main") return false;
      ToggleDetailFocus();
      return true;
    case ui::KeyCode::Escape:
      // An open list closes first, as in any dialog; the next Escape leaves.
      if (front == "export" && export_view_->ListOpen()) return false;
      if (front != "main") {
        ShowPage("main");
        return true;
      }
      if (input_focused) {
        app_.SetFocus(packet_table_);
        return true;
      }
      return false;
    case ui::KeyCode::Rune:
      if (!table_focused || key.alt) return false;
      switch (key.rune) {
        case U'/':
          app_.SetFocus(filter_input_);
          return true;
        case U'?':
          ShowPage(front == "presets" ? "main" : "presets");
          return true;
        case U'c':
          ClearDisplay();
          return true;
        case U'p':
          TogglePause();
          return true;
        case U's':
          FollowSession();
          return true;
        case U'r':
          SelectPaired();
          return true;
        default:
          return false;
      }
    case ui::KeyCode::F1:
      ShowPage(front == "help" ? "main" : "help");
      return true;
    case ui::KeyCode::F2:
      ShowPage("main");
      app_.SetFocus(filter_input_);
      return true;
    case ui::KeyCode::F3:
      if (front == "sessions") {
        ShowPage("main");
      } else {
        ShowPage("sessions");
        app_.SetFocus(sessions_view_->FocusTable());
      }
      return true;
    case ui::KeyCode::F4:
      ShowPage(front == "stats" ? "main" : "stats");
      return true;
    case ui::KeyCode::F5:
      ShowPage(front == "export" ? "main" : "export");
      return true;
    case ui::KeyCode::F10:
      ctx_.request_stop();
      app_.Stop();
      return true;
    default:
      return false;
  }
}

void App::ToggleDetailFocus() {
  focus_detail_ = !focus_detail_;
  if (focus_detail_) {
    app_.SetFocus(detail_view_);
    detail_view_->SetBorderColor(ui::colors::kAqua);
  } else {
    app_.SetFocus(packet_table_);
    detail_view_->SetBorderColor(ui::colors::kGray);
  }
}

}  // namespace vexlon::tui
