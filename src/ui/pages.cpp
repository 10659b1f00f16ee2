#include "ui/pages.hpp"

#include <algorithm>

namespace vexlon::ui {

Pages::Page* Pages::find(std::string_view name) {
  for (auto& p : pages_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

void Pages::add_page(std::string name, std::shared_ptr<Widget> page, bool visible) {
  remove_page(name);
  pages_.push_back({std::move(name), std::move(page), visible});
}

void Pages::remove_page(std::string_view name) {
  std::erase_if(pages_, [&](const Page& p) { return p.name == name; });
}

bool Pages::has_page(std::string_view name) const {
  return std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; });
}

void Pages::switch_to_page(std::string_view name) {
  if (!has_page(name)) return;
  for (auto& p : pages_) p.visible = p.name == name;
  show_page(name);
}

void Pages::show_page(std::string_view name) {
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; });
  if (it == pages_.end()) return;
  Page page = std::move(*it);
  pages_.erase(it);
  page.visible = true;
  pages_.push_back(std::move(page));
}

void Pages::hide_page(std::string_view name) {
  if (Page* p = find(name)) p->visible = false;
}

std::string Pages::front_page() const {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (it->visible) return it->name;
  }
  return {};
}

std::shared_ptr<Widget> Pages::page(std::string_view name) const {
  for (const auto& p : pages_) {
    if (p.name == name) return p.widget;
  }
  return nullptr;
}

std::shared_ptr<Widget> Pages::focus_target() {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (it->visible && it->widget) return it->widget->focus_target();
  }
  return shared_from_this();
}

void Pages::visible_children(std::vector<Widget*>& out) const {
  for (const auto& p : pages_) {
    if (p.visible && p.widget) out.push_back(p.widget.get());
  }
}

void Pages::draw_content(Region& inner) {
  for (auto& p : pages_) {
    if (p.visible && p.widget) p.widget->draw(inner);
  }
}

}  // namespace vexlon::ui
