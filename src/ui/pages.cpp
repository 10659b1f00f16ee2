/*
 * Keeps named pages in a vector ordered back to front, where visibility is a per-page flag. Order
 * matters only for which visible page is in front. ShowPage moves a page to the end, FrontPage and
 * FocusTarget scan from the end, and DrawContent draws visible pages from the back so that later
 * ones paint over earlier ones.
 */
#include "ui/pages.hpp"

#include <algorithm>

namespace vexlon::ui {

Pages::Page* Pages::Find(std::string_view name) {
  for (auto& p : pages_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

void Pages::AddPage(std::string name, std::shared_ptr<Widget> page, bool visible) {
  // Removing first keeps names unique and puts the new page on top.
  RemovePage(name);
  pages_.push_back({std::move(name), std::move(page), visible});
}

void Pages::RemovePage(std::string_view name) {
  std::erase_if(pages_, [&](const Page& p) { return p.name == name; });
}

bool Pages::HasPage(std::string_view name) const {
  return std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; });
}

void Pages::SwitchToPage(std::string_view name) {
  if (!HasPage(name)) return;
  for (auto& p : pages_) p.visible = p.name == name;
  ShowPage(name);
}

void Pages::ShowPage(std::string_view name) {
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; });
  if (it == pages_.end()) return;
  // Moved out before the erase, since erase invalidates it.
  Page page = std::move(*it);
  pages_.erase(it);
  page.visible = true;
  pages_.push_back(std::move(page));
}

void Pages::HidePage(std::string_view name) {
  if (Page* p = Find(name)) p->visible = false;
}

std::string Pages::FrontPage() const {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (it->visible) return it->name;
  }
  return {};
}

std::shared_ptr<Widget> Pages::PageNamed(std::string_view name) const {
  for (const auto& p : pages_) {
    if (p.name == name) return p.widget;
  }
  return nullptr;
}

std::shared_ptr<Widget> Pages::FocusTarget() {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (it->visible && it->widget) return it->widget->FocusTarget();
  }
  // With no visible page holding a widget, the focus stays on the Pages itself.
  return shared_from_this();
}

void Pages::VisibleChildren(std::vector<Widget*>& out) const {
  for (const auto& p : pages_) {
    if (p.visible && p.widget) out.push_back(p.widget.get());
  }
}

void Pages::DrawContent(Region& inner) {
  for (auto& p : pages_) {
    if (p.visible && p.widget) p.widget->Draw(inner);
  }
}

}  // namespace vexlon::ui
