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
      if (focus == find_input_) return true;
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
      if (focus == find_input_) return false;  // the prompt closes itself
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
        case U'f':
          OpenFind();
          return true;
        case U'n':
          FindNext(true);
          return true;
        case U'N':
          FindNext(false);
          return true;
        case U't':
          CycleTimeMode();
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

// A click on the main page's table or detail pane gives it the keyboard too,
// as Tab would; the widget then handles the click itself.
void App::FocusClicked(const ui::Mouse& mouse) {
  if (mouse.button != ui::Mouse::Button::Left || pages_->FrontPage() != "main") return;
  const auto focus = app_.GetFocus();
  if (packet_table_->DrawnRect().Contains(mouse.x, mouse.y) && focus != packet_table_) {
    if (focus_detail_) {
      ToggleDetailFocus();
    } else {
      app_.SetFocus(packet_table_);
    }
  } else if (detail_view_->DrawnRect().Contains(mouse.x, mouse.y) && !focus_detail_) {
    ToggleDetailFocus();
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
