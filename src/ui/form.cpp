#include "ui/form.hpp"

#include <algorithm>

namespace vexlon::ui {

void Form::style_item(Widget& widget) {
  if (auto* input = dynamic_cast<InputField*>(&widget)) {
    input->set_label_color(label_color_);
    input->set_field_background_color(field_bg_);
    input->set_field_text_color(field_fg_);
  } else if (auto* drop = dynamic_cast<DropDown*>(&widget)) {
    drop->set_label_color(label_color_);
    drop->set_field_background_color(field_bg_);
    drop->set_field_text_color(field_fg_);
  }
}

void Form::add_item(std::shared_ptr<Widget> widget, FormItem* item) {
  style_item(*widget);
  item->set_finished_func([this](Key key) { finished(key); });
  items_.push_back({std::move(widget), item});
}

std::shared_ptr<DropDown> Form::add_drop_down(std::string label, std::vector<std::string> options, int initial,
                                              std::function<void(const std::string&, int)> selected) {
  auto drop = std::make_shared<DropDown>();
  drop->set_label(std::move(label));
  drop->set_options(std::move(options));
  drop->set_current_option(initial);
  drop->set_selected_func(std::move(selected));
  add_item(drop, drop.get());
  return drop;
}

std::shared_ptr<InputField> Form::add_input_field(std::string label, std::string text, int field_width,
                                                  std::function<void(const std::string&)> changed) {
  auto input = std::make_shared<InputField>();
  input->set_label(std::move(label));
  input->set_text(std::move(text));
  input->set_field_width(field_width);
  input->set_changed_func(std::move(changed));
  add_item(input, input.get());
  return input;
}

std::shared_ptr<Button> Form::add_button(std::string label, std::function<void()> pressed) {
  auto button = std::make_shared<Button>(std::move(label));
  button->set_pressed_func(std::move(pressed));
  buttons_.push_back(button);
  return button;
}

std::shared_ptr<Widget> Form::item_by_label(std::string_view label) const {
  for (const auto& item : items_) {
    if (item.form_item->label() == label) return item.widget;
  }
  return nullptr;
}

std::shared_ptr<DropDown> Form::drop_down(std::string_view label) const {
  return std::dynamic_pointer_cast<DropDown>(item_by_label(label));
}

std::shared_ptr<InputField> Form::input_field(std::string_view label) const {
  return std::dynamic_pointer_cast<InputField>(item_by_label(label));
}

void Form::set_focused_index(int index) {
  int n = entries();
  focused_ = n == 0 ? 0 : ((index % n) + n) % n;
}

void Form::set_label_color(Color c) {
  label_color_ = c;
  for (auto& item : items_) style_item(*item.widget);
}

void Form::set_field_background_color(Color c) {
  field_bg_ = c;
  for (auto& item : items_) style_item(*item.widget);
}

void Form::set_field_text_color(Color c) {
  field_fg_ = c;
  for (auto& item : items_) style_item(*item.widget);
}

void Form::finished(Key key) {
  switch (key.code) {
    case KeyCode::Tab:
    case KeyCode::Enter:
      set_focused_index(focused_ + 1);
      break;
    case KeyCode::Backtab:
      set_focused_index(focused_ - 1);
      break;
    case KeyCode::Escape:
      if (cancel_) cancel_();
      break;
    default:
      break;
  }
}

bool Form::handle_key(const Key& key) {
  if (entries() == 0) return false;
  if (focused_ < item_count()) return items_[static_cast<size_t>(focused_)].widget->handle_key(key);
  auto& button = buttons_[static_cast<size_t>(focused_ - item_count())];
  switch (key.code) {
    case KeyCode::Tab:
    case KeyCode::Right:
    case KeyCode::Down:
      set_focused_index(focused_ + 1);
      return true;
    case KeyCode::Backtab:
    case KeyCode::Left:
    case KeyCode::Up:
      set_focused_index(focused_ - 1);
      return true;
    case KeyCode::Escape:
      finished(key);
      return true;
    default:
      return button->handle_key(key);
  }
}

void Form::draw_content(Region& inner) {
  // One blank column and row of padding inside the frame, and a blank row
  // between two items.
  Region area = inner.sub(1, 1, inner.width() - 2, inner.height() - 2);
  int label_columns = 0;
  for (const auto& item : items_) label_columns = std::max(label_columns, text_width(item.form_item->label()));
  if (label_columns > 0) ++label_columns;

  int y = 0;
  for (int i = 0; i < item_count(); ++i) {
    auto& item = items_[static_cast<size_t>(i)];
    item.form_item->set_label_width(label_columns);
    item.widget->set_background_color(background_color());
    item.widget->set_has_focus(has_focus() && focused_ == i);
    item.widget->draw(area.sub(0, y, area.width(), 1));
    y += 2;
  }

  int total = 0;
  for (const auto& b : buttons_) total += b->preferred_width();
  total += std::max(button_count() - 1, 0) * 2;
  int x = buttons_align_ == Align::Center  ? std::max(0, (area.width() - total) / 2)
          : buttons_align_ == Align::Right ? std::max(0, area.width() - total)
                                           : 0;
  for (int b = 0; b < button_count(); ++b) {
    auto& button = buttons_[static_cast<size_t>(b)];
    button->set_has_focus(has_focus() && focused_ == item_count() + b);
    int w = button->preferred_width();
    button->draw(area.sub(x, y, w, 1));
    x += w + 2;
  }

  if (focused_ < item_count()) {
    if (auto drop = std::dynamic_pointer_cast<DropDown>(items_[static_cast<size_t>(focused_)].widget)) {
      drop->draw_list(inner);
    }
  }
}

}  // namespace vexlon::ui
