#pragma once
// A labelled button that runs an action on Enter or space.
#include <functional>
#include <string>

#include "ui/widget.hpp"

namespace vexlon::ui {

class Button : public Widget {
 public:
  explicit Button(std::string label = {}) : label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  void set_label(std::string label) { label_ = std::move(label); }
  void set_pressed_func(std::function<void()> fn) { pressed_ = std::move(fn); }
  // Colours when not focused; focused, the two are swapped.
  void set_colors(Color label, Color background) { label_color_ = label, button_bg_ = background; }
  // Columns the button wants: its label with two blanks either side.
  int preferred_width() const;

  bool handle_key(const Key& key) override;

 protected:
  void draw_content(Region& inner) override;

 private:
  std::string label_;
  std::function<void()> pressed_;
  Color label_color_ = colors::white;
  Color button_bg_ = colors::blue;
};

}  // namespace vexlon::ui
