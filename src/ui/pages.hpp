#pragma once
// Named full-size pages stacked on each other; the page in front is the one the
// keyboard focus goes to.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widget.hpp"

namespace vexlon::ui {

class Pages : public Widget {
 public:
  // Adds a page on top (replacing a page of the same name).
  void add_page(std::string name, std::shared_ptr<Widget> page, bool visible);
  void remove_page(std::string_view name);
  bool has_page(std::string_view name) const;
  // Shows the page alone, hiding every other.
  void switch_to_page(std::string_view name);
  // Shows the page and brings it to the front, leaving the others as they are.
  void show_page(std::string_view name);
  void hide_page(std::string_view name);
  // The name of the visible page in front; empty when none is visible.
  std::string front_page() const;
  std::shared_ptr<Widget> page(std::string_view name) const;

  std::shared_ptr<Widget> focus_target() override;
  void visible_children(std::vector<Widget*>& out) const override;

 protected:
  void draw_content(Region& inner) override;

 private:
  struct Page {
    std::string name;
    std::shared_ptr<Widget> widget;
    bool visible;
  };
  Page* find(std::string_view name);
  std::vector<Page> pages_;  // back to front
};

}  // namespace vexlon::ui
