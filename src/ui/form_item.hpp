#pragma once
// What a Form needs of the items it lays out: a label to align, and a way to
// learn which key ended work in the item, so it can move the focus.
#include <functional>
#include <string>

#include "ui/key.hpp"

namespace vexlon::ui {

class FormItem {
 public:
  virtual ~FormItem() = default;
  virtual const std::string& Label() const = 0;
  // Columns given to the label, so that the fields of a form line up; 0 for the
  // label's own width.
  virtual void SetLabelWidth(int width) = 0;
  // Called with Enter, Tab, Backtab or Escape when the item is done with them.
  virtual void SetFinishedFunc(std::function<void(Key)> fn) = 0;
};

}  // namespace vexlon::ui
