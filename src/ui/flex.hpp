#pragma once
// A layout that stacks widgets top to bottom (or left to right): items of fixed
// size first, then the rest of the space shared in proportion.
#include <memory>
#include <vector>

#include "ui/widget.hpp"

namespace vexlon::ui {

class Flex : public Widget {
 public:
  enum class Direction : uint8_t { Vertical, Horizontal };
  explicit Flex(Direction direction = Direction::Vertical) : direction_(direction) {}

  // fixed_size > 0 gives the item that many rows (columns); 0 makes it take
  // `proportion` shares of what the fixed items leave. The first item added with
  // focus gets the keyboard when the Flex is focused.
  void AddItem(std::shared_ptr<Widget> item, int fixed_size, int proportion, bool focus);
  // An item exactly as tall as its content asks for at the layout's width
  // (Widget::FittedHeight), taken before the fixed items; none while it asks
  // for none. Vertical layouts only.
  void AddFittedItem(std::shared_ptr<Widget> item);
  void Clear() { items_.clear(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }

  std::shared_ptr<Widget> FocusTarget() override;
  void VisibleChildren(std::vector<Widget*>& out) const override;

  // The sizes the items get out of `total` rows (columns, for Horizontal);
  // fitted items are asked at `cross` columns.
  std::vector<int> SizesFor(int total, int cross = 0) const;

 protected:
  void DrawContent(Region& inner) override;

 private:
  struct Item {
    std::shared_ptr<Widget> widget;
    int fixed_size;
    int proportion;
    bool focus;
    bool fitted = false;
  };
  Direction direction_;
  std::vector<Item> items_;
};

}  // namespace vexlon::ui
