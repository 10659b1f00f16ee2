#pragma once
// A one-line text input with a label: editing keys, change notifications, and
// the key that finished the input (Enter, Escape, Tab, Backtab) handed to a
// done callback.
#include <functional>
#include <string>

#include "ui/form_item.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class InputField : public Widget, public FormItem {
 public:
  void set_label(std::string label) { label_ = std::move(label); }
  const std::string& label() const override { return label_; }
  void set_label_width(int width) override { label_width_ = width; }
  void set_label_color(Color c) { label_color_ = c; }
  // Columns of the entry area; 0 (the default) reaches the right edge.
  void set_field_width(int width) { field_width_ = width; }
  void set_field_background_color(Color c) { field_bg_ = c; }
  void set_field_text_color(Color c) { field_fg_ = c; }
  Color field_text_color() const { return field_fg_; }

  // Replaces the text, puts the cursor at its end and reports the change.
  void set_text(std::string text);
  const std::string& text() const { return text_; }
  // The cursor's byte offset in text().
  size_t cursor() const { return cursor_; }

  // Called with the whole text after every change, typed or set.
  void set_changed_func(std::function<void(const std::string&)> fn) { changed_ = std::move(fn); }
  // Called with Enter, Escape, Tab or Backtab.
  void set_done_func(std::function<void(Key)> fn) { done_ = std::move(fn); }
  void set_finished_func(std::function<void(Key)> fn) override { set_done_func(std::move(fn)); }

  bool handle_key(const Key& key) override;

 protected:
  void draw_content(Region& inner) override;

 private:
  size_t previous_boundary(size_t pos) const;
  size_t next_boundary(size_t pos) const;
  void erase(size_t from, size_t to);
  void notify_changed();

  std::string label_;
  int label_width_ = 0;
  Color label_color_;
  int field_width_ = 0;
  Color field_bg_;
  Color field_fg_;
  std::string text_;
  size_t cursor_ = 0;
  int scroll_ = 0;  // columns of text hidden at the left
  std::function<void(const std::string&)> changed_;
  std::function<void(Key)> done_;
};

}  // namespace vexlon::ui
