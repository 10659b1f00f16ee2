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
  std::shared_ptr<DropDown> add_drop_down(std::string label, std::vector<std::string> options, int initial,
                                          std::function<void(const std::string&, int)> selected = {});
  std::shared_ptr<InputField> add_input_field(std::string label, std::string text, int field_width,
                                              std::function<void(const std::string&)> changed = {});
  std::shared_ptr<Button> add_button(std::string label, std::function<void()> pressed);

  int item_count() const { return static_cast<int>(items_.size()); }
  int button_count() const { return static_cast<int>(buttons_.size()); }
  const std::shared_ptr<Button>& button(int index) const { return buttons_[static_cast<size_t>(index)]; }
  // The item with this label, or null.
  std::shared_ptr<Widget> item_by_label(std::string_view label) const;
  std::shared_ptr<DropDown> drop_down(std::string_view label) const;
  std::shared_ptr<InputField> input_field(std::string_view label) const;

  // The focused entry: items first, then buttons, counted from 0.
  int focused_index() const { return focused_; }
  void set_focused_index(int index);

  void set_buttons_align(Align align) { buttons_align_ = align; }
  void set_label_color(Color c);
  void set_field_background_color(Color c);
  void set_field_text_color(Color c);
  // Called on Escape.
  void set_cancel_func(std::function<void()> fn) { cancel_ = std::move(fn); }

  bool handle_key(const Key& key) override;

 protected:
  void draw_content(Region& inner) override;

 private:
  struct Item {
    std::shared_ptr<Widget> widget;
    FormItem* form_item;
  };
  void add_item(std::shared_ptr<Widget> widget, FormItem* item);
  void style_item(Widget& widget);
  void finished(Key key);
  int entries() const { return item_count() + button_count(); }

  std::vector<Item> items_;
  std::vector<std::shared_ptr<Button>> buttons_;
  int focused_ = 0;
  Align buttons_align_ = Align::Left;
  Color label_color_ = colors::yellow;
  Color field_bg_ = colors::navy;
  Color field_fg_ = colors::white;
  std::function<void()> cancel_;
};

}  // namespace vexlon::ui
