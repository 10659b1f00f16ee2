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
  void SetLabel(std::string label) { label_ = std::move(label); }
  const std::string& Label() const override { return label_; }
  void SetLabelWidth(int width) override { label_width_ = width; }
  void SetLabelColor(Color c) { label_color_ = c; }
  // Columns of the entry area; 0 (the default) reaches the right edge.
  void SetFieldWidth(int width) { field_width_ = width; }
  void SetFieldBackgroundColor(Color c) { field_bg_ = c; }
  void SetFieldTextColor(Color c) { field_fg_ = c; }
  Color FieldTextColor() const { return field_fg_; }

  // Replaces the text, puts the cursor at its end and reports the change.
  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  // The cursor's byte offset in Text().
  size_t Cursor() const { return cursor_; }
  // Moves the cursor to byte offset pos (clamped to the text, and back to the
  // start of the character it would split).
  void SetCursor(size_t pos);

  // Called with the whole text after every change, typed or set.
  void SetChangedFunc(std::function<void(const std::string&)> fn) { changed_ = std::move(fn); }
  // Called with Enter, Escape, Tab or Backtab.
  void SetDoneFunc(std::function<void(Key)> fn) { done_ = std::move(fn); }
  void SetFinishedFunc(std::function<void(Key)> fn) override { SetDoneFunc(std::move(fn)); }

  bool HandleKey(const Key& key) override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  size_t PreviousBoundary(size_t pos) const;
  size_t NextBoundary(size_t pos) const;
  void Erase(size_t from, size_t to);
  void NotifyChanged();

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
