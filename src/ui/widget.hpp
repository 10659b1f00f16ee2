#pragma once
// The base of every widget: where it was last drawn, whether it has the
// keyboard focus, and the frame around its content (background, border, border
// colour, title). Widgets live in shared_ptrs; containers and the Application
// hold them, and all of them are used on the interface thread only. A callback
// kept by a widget must not hold a shared_ptr to a widget of the same tree (a
// cycle that is never freed): capture plain pointers or weak_ptrs.
#include <memory>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/key.hpp"

namespace vexlon::ui {

class Widget : public std::enable_shared_from_this<Widget> {
 public:
  Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget() = default;

  // Draws the frame, then the content inside it, into region.
  void Draw(Region region);
  // Handles a key passed on by the application; false when the key means
  // nothing to this widget.
  virtual bool HandleKey(const Key& /*key*/) { return false; }
  // The widget that should get the keyboard when this one is focused: itself,
  // or for containers, the child they hand the focus to.
  virtual std::shared_ptr<Widget> FocusTarget() { return shared_from_this(); }
  // Called on every shown widget before a frame is drawn, outermost first, to
  // bring state in line that other widgets' content depends on.
  virtual void Prepare() {}
  // Rows the widget wants at this width when a layout sizes it to its content
  // (Flex::AddFittedItem); 0 hides it.
  virtual int FittedHeight(int /*width*/) { return 0; }
  // The children currently shown (containers only).
  virtual void VisibleChildren(std::vector<Widget*>& /*out*/) const {}

  // Set by the application (or a container managing its own items) when the
  // keyboard focus arrives or leaves.
  void SetHasFocus(bool focus) { has_focus_ = focus; }
  bool HasFocus() const { return has_focus_; }

  // The canvas rectangle the widget was last drawn into.
  const Rect& DrawnRect() const { return rect_; }

  void SetBorder(bool border) { border_ = border; }
  bool HasBorder() const { return border_; }
  // Plain text: brackets and control characters show as they are (visibly).
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Title() const { return title_; }
  void SetBorderColor(Color c) { border_color_ = c; }
  Color BorderColor() const { return border_color_; }
  void SetTitleColor(Color c) { title_color_ = c; }
  void SetBackgroundColor(Color c) { background_ = c; }
  Color BackgroundColor() const { return background_; }
  // The colour of text that sets none of its own.
  void SetTextColor(Color c) { text_color_ = c; }

  // Text colour on background: what markup "-" fields return to.
  Style BaseStyle() const { return Style{text_color_, background_, AttrNone}; }

 protected:
  // Draws what is inside the frame.
  virtual void DrawContent(Region& inner) = 0;

 private:
  void DrawFrame(Region& region) const;

  Rect rect_;
  bool has_focus_ = false;
  bool border_ = false;
  std::string title_;
  Color border_color_;
  Color title_color_;
  Color background_;
  Color text_color_;
};

}  // namespace vexlon::ui
