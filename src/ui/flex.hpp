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
  void add_item(std::shared_ptr<Widget> item, int fixed_size, int proportion, bool focus);
  void clear() { items_.clear(); }
  int item_count() const { return static_cast<int>(items_.size()); }

  std::shared_ptr<Widget> focus_target() override;
  void visible_children(std::vector<Widget*>& out) const override;

  // The sizes the items get out of `total` rows (columns, for Horizontal).
  std::vector<int> sizes_for(int total) const;

 protected:
  void draw_content(Region& inner) override;

 private:
  struct Item {
    std::shared_ptr<Widget> widget;
    int fixed_size;
    int proportion;
    bool focus;
  };
  Direction direction_;
  std::vector<Item> items_;
};

}  // namespace vexlon::ui
