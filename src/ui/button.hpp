#pragma once
// A labelled button that runs an action on Enter or space.
#include <functional>
#include <string>

#include "ui/widget.hpp"

namespace vexlon::ui {

class Button : public Widget {
 public:
  explicit Button(std::string label = {}) : label_(std::move(label)) {}
  const std::string& Label() const { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }
  void SetPressedFunc(std::function<void()> fn) { pressed_ = std::move(fn); }
  // Columns the button wants: its label with two blanks either side.
  int PreferredWidth() const;

  bool HandleKey(const Key& key) override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  std::string label_;
  std::function<void()> pressed_;
};

}  // namespace vexlon::ui
