#pragma once
// A scrollable block of text: markup optional, long lines wrapped at the edge
// at any character (not at word boundaries) or cut off.
#include <string>
#include <vector>

#include "ui/widget.hpp"

namespace vexlon::ui {

class TextView : public Widget {
 public:
  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  void Clear() { SetText({}); }

  // Interpret colour-tag markup (off by default: brackets show as written).
  void SetMarkup(bool on);
  // Wrap long lines at the right edge (on by default) or cut them off.
  void SetWrap(bool on);
  // Let Up, Down, PgUp, PgDn, Home and End scroll the text (on by default).
  void SetScrollable(bool on) { scrollable_ = on; }

  // The first line shown, counted in screen lines after wrapping.
  int ScrollOffset() const { return offset_; }
  void ScrollTo(int line) { offset_ = line < 0 ? 0 : line; }
  void ScrollToBeginning() { offset_ = 0; }
  void ScrollToEnd() { offset_ = kEnd; }

  bool HandleKey(const Key& key) override;
  // The screen lines the text takes at this width (after wrapping).
  int FittedHeight(int width) override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  static constexpr int kEnd = 1 << 30;
  struct Row {
    int line;
    int begin;
    int end;
  };
  void Layout(int width);

  std::string text_;
  bool markup_ = false;
  bool wrap_ = true;
  bool scrollable_ = true;
  int offset_ = 0;
  int page_ = 1;

  bool parsed_ = false;
  Style parsed_base_;
  std::vector<std::vector<Glyph>> lines_;
  int rows_width_ = -1;
  std::vector<Row> rows_;
};

}  // namespace vexlon::ui
