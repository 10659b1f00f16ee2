/*
 * Lays out a Form and routes keys through it. AddItem styles each item with the form's colours and
 * hooks its finished callback to Finished, so the key that ends work in an item moves focused_ or
 * calls the cancel function. Buttons are kept apart and get their keys from HandleKey directly.
 * focused_ counts items first, then buttons, and SetFocusedIndex wraps it into that range. Drawing
 * gives each item a row with a blank row after it and puts the buttons under the last gap; the
 * focused drop-down's list is drawn last, over the rest.
 */
#include "ui/form.hpp"

#include <algorithm>

namespace vexlon::ui {

// Only InputField and DropDown take the colours; any other widget is left as it is. Each colour
// setter calls this again for every item, so items added earlier follow the change.
void Form::StyleItem(Widget& widget) {
  if (auto* input = dynamic_cast<InputField*>(&widget)) {
    input->SetLabelColor(label_color_);
    input->SetFieldBackgroundColor(field_bg_);
    input->SetFieldTextColor(field_fg_);
  } else if (auto* drop = dynamic_cast<DropDown*>(&widget)) {
    drop->SetLabelColor(label_color_);
    drop->SetFieldBackgroundColor(field_bg_);
    drop->SetFieldTextColor(field_fg_);
  }
}

void Form::AddItem(std::shared_ptr<Widget> widget, FormItem* item) {
  StyleItem(*widget);
  // The callback holds a raw this, so it must not run after the Form is gone.
  item->SetFinishedFunc([this](Key key) { Finished(key); });
  // Both pointers reach the same object through its two bases; widget keeps it alive, and
  // form_item is a non-owning view used for label work.
  items_.push_back({std::move(widget), item});
}

std::shared_ptr<DropDown> Form::AddDropDown(std::string label, std::vector<std::string> options, int initial,
                                            std::function<void(const std::string&, int)> selected) {
  auto drop = std::make_shared<DropDown>();
  drop->SetLabel(std::move(label));
  drop->SetOptions(std::move(options));
  drop->SetCurrentOption(initial);
  drop->SetSelectedFunc(std::move(selected));
  AddItem(drop, drop.get());
  return drop;
}

std::shared_ptr<InputField> Form::AddInputField(std::string label, std::string text, int field_width,
                                                std::function<void(const std::string&)> changed) {
  auto input = std::make_shared<InputField>();
  input->SetLabel(std::move(label));
  input->SetText(std::move(text));
  input->SetFieldWidth(field_width);
  input->SetChangedFunc(std::move(changed));
  AddItem(input, input.get());
  return input;
}

// Buttons are not styled and get no finished callback; HandleKey moves the focus among them
// itself.
std::shared_ptr<Button> Form::AddButton(std::string label, std::function<void()> pressed) {
  auto button = std::make_shared<Button>(std::move(label));
  button->SetPressedFunc(std::move(pressed));
  buttons_.push_back(button);
  return button;
}

// The first match wins, so of two items with the same label only the earlier one can be found.
std::shared_ptr<Widget> Form::ItemByLabel(std::string_view label) const {
  for (const auto& item : items_) {
    if (item.form_item->Label() == label) return item.widget;
  }
  return nullptr;
}

// Null when no item has the label or when that item is not a DropDown.
std::shared_ptr<DropDown> Form::DropDownNamed(std::string_view label) const {
  return std::dynamic_pointer_cast<DropDown>(ItemByLabel(label));
}

std::shared_ptr<InputField> Form::InputFieldNamed(std::string_view label) const {
  return std::dynamic_pointer_cast<InputField>(ItemByLabel(label));
}

// Wraps both ways. With 3 items and 2 buttons (n = 5), index 5 becomes 0, and -1 becomes ((-1 % 5)
// + 5) % 5 = 4, the last button. With no entries the focus stays 0.
void Form::SetFocusedIndex(int index) {
  int n = Entries();
  focused_ = n == 0 ? 0 : ((index % n) + n) % n;
}

void Form::SetLabelColor(Color c) {
  label_color_ = c;
  for (auto& item : items_) StyleItem(*item.widget);
}

void Form::SetFieldBackgroundColor(Color c) {
  field_bg_ = c;
  for (auto& item : items_) StyleItem(*item.widget);
}

void Form::SetFieldTextColor(Color c) {
  field_fg_ = c;
  for (auto& item : items_) StyleItem(*item.widget);
}

// Reached from the items' finished callbacks and from Escape on a button; other keys are ignored.
void Form::Finished(Key key) {
  switch (key.code) {
    case KeyCode::Tab:
    case KeyCode::Enter:
      SetFocusedIndex(focused_ + 1);
      break;
    case KeyCode::Backtab:
      SetFocusedIndex(focused_ - 1);
      break;
    case KeyCode::Escape:
      if (cancel_) cancel_();
      break;
    default:
      break;
  }
}

// A focused item gets every key and moves the focus only through its finished callback. On a
// button, Tab and the arrows move between entries, wrapping into the items, Escape cancels, and
// the rest go to the button.
bool Form::HandleKey(const Key& key) {
  if (Entries() == 0) return false;
  if (focused_ < ItemCount()) return items_[static_cast<size_t>(focused_)].widget->HandleKey(key);
  auto& button = buttons_[static_cast<size_t>(focused_ - ItemCount())];
  switch (key.code) {
    case KeyCode::Tab:
    case KeyCode::Right:
    case KeyCode::Down:
      SetFocusedIndex(focused_ + 1);
      return true;
    case KeyCode::Backtab:
    case KeyCode::Left:
    case KeyCode::Up:
      SetFocusedIndex(focused_ - 1);
      return true;
    case KeyCode::Escape:
      Finished(key);
      return true;
    default:
      return button->HandleKey(key);
  }
}

void Form::DrawContent(Region& inner) {
  // One blank column and row of padding inside the frame, and a blank row
  // between two items.
  Region area = inner.Sub(1, 1, inner.Width() - 2, inner.Height() - 2);
  // The label column is the widest label plus one space, given to every item so their fields start
  // in the same column; with no labels it stays 0, which lets each item use its own width.
  int label_columns = 0;
  for (const auto& item : items_) label_columns = std::max(label_columns, TextWidth(item.form_item->Label()));
  if (label_columns > 0) ++label_columns;

  int y = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    auto& item = items_[static_cast<size_t>(i)];
    item.form_item->SetLabelWidth(label_columns);
    item.widget->SetBackgroundColor(BackgroundColor());
    item.widget->SetHasFocus(HasFocus() && focused_ == i);
    item.widget->Draw(area.Sub(0, y, area.Width(), 1));
    // Two rows per item leave the blank row between items, so after n items the buttons sit on row
    // 2n.
    y += 2;
  }

  int total = 0;
  for (const auto& b : buttons_) total += b->PreferredWidth();
  // Button widths plus two columns between each pair. Buttons of 6 and 8 columns give 16, which
  // centred in 30 columns start at column 7.
  total += std::max(ButtonCount() - 1, 0) * 2;
  // Clamped at 0, so a row wider than the area starts at the left edge and is cut at the right.
  int x = buttons_align_ == Align::Center  ? std::max(0, (area.Width() - total) / 2)
          : buttons_align_ == Align::Right ? std::max(0, area.Width() - total)
                                           : 0;
  for (int b = 0; b < ButtonCount(); ++b) {
    auto& button = buttons_[static_cast<size_t>(b)];
    button->SetHasFocus(HasFocus() && focused_ == ItemCount() + b);
    int w = button->PreferredWidth();
    button->Draw(area.Sub(x, y, w, 1));
    x += w + 2;
  }

  // Drawn last and on inner, not the padded area, so the list can cover the rows and buttons below
  // the field.
  if (focused_ < ItemCount()) {
    if (auto drop = std::dynamic_pointer_cast<DropDown>(items_[static_cast<size_t>(focused_)].widget)) {
      drop->DrawList(inner);
    }
  }
}

}  // namespace vexlon::ui
