#include "ui/flex.hpp"

#include <algorithm>

namespace vexlon::ui {

void Flex::AddItem(std::shared_ptr<Widget> item, int fixed_size, int proportion, bool focus) {
  items_.push_back({std::move(item), std::max(fixed_size, 0), std::max(proportion, 0), focus});
}

void Flex::AddFittedItem(std::shared_ptr<Widget> item) { items_.push_back({std::move(item), 0, 0, false, true}); }

std::shared_ptr<Widget> Flex::FocusTarget() {
  for (auto& item : items_) {
    if (item.focus && item.widget) return item.widget->FocusTarget();
  }
  return shared_from_this();
}

void Flex::VisibleChildren(std::vector<Widget*>& out) const {
  for (const auto& item : items_) {
    if (item.widget) out.push_back(item.widget.get());
  }
}

// Each proportional item's share is rounded down and the remainder passed on to
// the items after it, so the sizes always add up to the space there is.
// Fixed items first, then fitted ones (a message: what it has to say matters
// more than rows of a list), then shares of the rest.
std::vector<int> Flex::SizesFor(int total, int cross) const {
  std::vector<int> sizes(items_.size(), 0);
  int left = total;
  int shares = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].fitted) continue;
    if (items_[i].fixed_size > 0) {
      sizes[i] = std::min(items_[i].fixed_size, std::max(left, 0));
      left -= sizes[i];
    } else {
      shares += items_[i].proportion;
    }
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].fitted || !items_[i].widget) continue;
    sizes[i] = std::clamp(items_[i].widget->FittedHeight(cross), 0, std::max(left, 0));
    left -= sizes[i];
  }
  left = std::max(left, 0);
  for (size_t i = 0; i < items_.size() && shares > 0; ++i) {
    if (items_[i].fitted || items_[i].fixed_size > 0 || items_[i].proportion == 0) continue;
    int size = left * items_[i].proportion / shares;
    sizes[i] = size;
    left -= size;
    shares -= items_[i].proportion;
  }
  return sizes;
}

void Flex::DrawContent(Region& inner) {
  bool vertical = direction_ == Direction::Vertical;
  std::vector<int> sizes =
      SizesFor(vertical ? inner.Height() : inner.Width(), vertical ? inner.Width() : inner.Height());
  int at = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].widget && sizes[i] > 0) {
      Region r = vertical ? inner.Sub(0, at, inner.Width(), sizes[i]) : inner.Sub(at, 0, sizes[i], inner.Height());
      items_[i].widget->Draw(r);
    }
    at += sizes[i];
  }
}

}  // namespace vexlon::ui
