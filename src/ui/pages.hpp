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
  void AddPage(std::string name, std::shared_ptr<Widget> page, bool visible);
  void RemovePage(std::string_view name);
  bool HasPage(std::string_view name) const;
  // Shows the page alone, hiding every other.
  void SwitchToPage(std::string_view name);
  // Shows the page and brings it to the front, leaving the others as they are.
  void ShowPage(std::string_view name);
  void HidePage(std::string_view name);
  // The name of the visible page in front; empty when none is visible.
  std::string FrontPage() const;
  std::shared_ptr<Widget> PageNamed(std::string_view name) const;

  std::shared_ptr<Widget> FocusTarget() override;
  void VisibleChildren(std::vector<Widget*>& out) const override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  struct Page {
    std::string name;
    std::shared_ptr<Widget> widget;
    bool visible;
  };
  Page* Find(std::string_view name);
  std::vector<Page> pages_;  // back to front
};

}  // namespace vexlon::ui
