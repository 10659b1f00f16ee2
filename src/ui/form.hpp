#pragma once
// A form: labelled items (drop-downs, input fields) one under another with their
// fields aligned, then a row of buttons. The form keeps the focus among its
// items itself: Tab and Enter in an item move to the next one, Backtab to the
// previous one, and past the last button the focus comes round to the first item.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/button.hpp"
#include "ui/drop_down.hpp"
#include "ui/input_field.hpp"
#include "ui/table_data.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class Form : public Widget {
 public:
  std::shared_ptr<DropDown> AddDropDown(std::string label, std::vector<std::string> options, int initial,
                                        std::function<void(const std::string&, int)> selected = {});
  std::shared_ptr<InputField> AddInputField(std::string label, std::string text, int field_width,
                                            std::function<void(const std::string&)> changed = {});
  std::shared_ptr<Button> AddButton(std::string label, std::function<void()> pressed);

  int ItemCount() const { return static_cast<int>(items_.size()); }
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // The item with this label, or null.
  std::shared_ptr<Widget> ItemByLabel(std::string_view label) const;
  std::shared_ptr<DropDown> DropDownNamed(std::string_view label) const;
  std::shared_ptr<InputField> InputFieldNamed(std::string_view label) const;

  // The focused entry: items first, then buttons, counted from 0.
  int FocusedIndex() const { return focused_; }
  void SetFocusedIndex(int index);

  void SetButtonsAlign(Align align) { buttons_align_ = align; }
  void SetLabelColor(Color c);
  void SetFieldBackgroundColor(Color c);
  void SetFieldTextColor(Color c);
  // Called on Escape.
  void SetCancelFunc(std::function<void()> fn) { cancel_ = std::move(fn); }

  bool HandleKey(const Key& key) override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  struct Item {
    std::shared_ptr<Widget> widget;
    FormItem* form_item;
  };
  void AddItem(std::shared_ptr<Widget> widget, FormItem* item);
  void StyleItem(Widget& widget);
  void Finished(Key key);
  int Entries() const { return ItemCount() + ButtonCount(); }

  std::vector<Item> items_;
  std::vector<std::shared_ptr<Button>> buttons_;
  int focused_ = 0;
  Align buttons_align_ = Align::Left;
  Color label_color_ = colors::kYellow;
  Color field_bg_ = colors::kNavy;
  Color field_fg_ = colors::kWhite;
  std::function<void()> cancel_;
};

}  // namespace vexlon::ui
