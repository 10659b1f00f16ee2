/*
 * Builds the text into lines of glyphs, then splits those lines into screen rows for a given
 * width, and keeps both so each is rebuilt only when needed. A text, markup or base-style change
 * forces a rebuild of the lines, and a rebuild of the lines or a new width forces a rebuild of the
 * rows. DrawContent, FittedHeight and HandleKey all read the rows. DrawContent also records the
 * page height and clamps the scroll offset, and HandleKey scrolls using the rows and page height
 * from the last draw.
 */
#include "ui/text_view.hpp"

#include <algorithm>
#include <span>

#include "ui/markup.hpp"

namespace vexlon::ui {

void TextView::SetText(std::string text) {
  text_ = std::move(text);
  // Marks the glyph lines stale so the next Layout builds them again from the new text.
  parsed_ = false;
}

void TextView::SetMarkup(bool on) {
  // Only a real change marks the lines stale, so setting the same value again keeps the cache.
  if (markup_ != on) parsed_ = false;
  markup_ = on;
}

void TextView::SetWrap(bool on) {
  // Marks the rows stale; the glyph lines themselves do not depend on wrapping.
  if (wrap_ != on) rows_width_ = -1;
  wrap_ = on;
}

void TextView::Layout(int width) {
  Style base = BaseStyle();
  // The glyphs are built with the base style, so a colour change must rebuild them just as new
  // text does.
  if (!parsed_ || base != parsed_base_) {
    std::vector<Glyph> glyphs;
    if (markup_) {
      AppendMarkup(glyphs, text_, base, true);
    } else {
      AppendGlyphs(glyphs, text_, base, true);
    }
    lines_.assign(1, {});
    for (const Glyph& g : glyphs) {
      // A zero-width glyph counts as a line end: it opens a new line and is not stored. For
      // example, "ab" followed by a line end gives lines [a b] and [], and the step below then
      // drops the empty one.
      if (g.width == 0) {
        lines_.emplace_back();
      } else {
        lines_.back().push_back(g);
      }
    }
    // A final line end closes the last line rather than opening an empty one.
    if (lines_.size() > 1 && lines_.back().empty()) lines_.pop_back();
    // Empty text has no lines and so no rows, which makes FittedHeight return 0.
    if (text_.empty()) lines_.clear();
    parsed_ = true;
    parsed_base_ = base;
    // New lines always need new rows, even at the same width.
    rows_width_ = -1;
  }
  if (rows_width_ == width) return;
  rows_width_ = width;
  rows_.clear();
  for (int l = 0; l < static_cast<int>(lines_.size()); ++l) {
    const auto& line = lines_[static_cast<size_t>(l)];
    int n = static_cast<int>(line.size());
    // Without wrapping, or with no width to wrap at, each line is a single row holding all of its
    // glyphs.
    if (!wrap_ || width <= 0) {
      rows_.push_back({l, 0, n});
      continue;
    }
    int begin = 0;
    int used = 0;
    for (int i = 0; i < n; ++i) {
      int w = line[static_cast<size_t>(i)].width;
      // The i > begin test puts at least one glyph in every row, even when that glyph is wider
      // than the view. For example, at width 3 with glyph widths 1, 1 and 2, the rows are [0,2)
      // and [2,3).
      if (used + w > width && i > begin) {
        rows_.push_back({l, begin, i});
        begin = i;
        used = 0;
      }
      used += w;
    }
    // The rest of the line becomes its last row; an empty line still gets one row {l,0,0}, so it
    // takes up a screen line.
    rows_.push_back({l, begin, n});
  }
}

void TextView::DrawContent(Region& inner) {
  Layout(inner.Width());
  // HandleKey uses this as the step for page keys; it is at least 1.
  page_ = std::max(1, inner.Height());
  int max_offset = std::max(0, static_cast<int>(rows_.size()) - inner.Height());
  // This clamp turns kEnd (set by ScrollToEnd), or an offset that is now too large, into the last
  // full page. With 10 rows and a height of 4, the offset ends up between 0 and 6.
  offset_ = std::clamp(offset_, 0, max_offset);
  for (int y = 0; y < inner.Height(); ++y) {
    size_t r = static_cast<size_t>(offset_ + y);
    if (r >= rows_.size()) break;
    const Row& row = rows_[r];
    const auto& line = lines_[static_cast<size_t>(row.line)];
    inner.Print(
        0, y,
        std::span<const Glyph>(line).subspan(static_cast<size_t>(row.begin), static_cast<size_t>(row.end - row.begin)));
  }
}

int TextView::FittedHeight(int width) {
  // A frame takes a column on each side and a row above and below.
  const int frame = HasBorder() ? 2 : 0;
  // A bordered widget's content is two cells narrower, so the text is wrapped at that inner width.
  Layout(std::max(width - frame, 0));
  // Empty text asks for 0 rows even when it has a border.
  return rows_.empty() ? 0 : static_cast<int>(rows_.size()) + frame;
}

bool TextView::HandleKey(const Key& key) {
  if (!scrollable_) return false;
  // page_ and rows_ come from the last draw; before any draw, page_ is 1.
  int max_offset = std::max(0, static_cast<int>(rows_.size()) - page_);
  // offset_ may still hold kEnd, so Up starts from the real end. For example, with a maximum of 6,
  // Up moves to 5.
  int offset = std::min(offset_, max_offset);
  switch (key.code) {
    case KeyCode::Up:
      offset -= 1;
      break;
    case KeyCode::Down:
      offset += 1;
      break;
    case KeyCode::PageUp:
      offset -= page_;
      break;
    case KeyCode::PageDown:
      offset += page_;
      break;
    case KeyCode::Home:
      offset = 0;
      break;
    case KeyCode::End:
      offset = max_offset;
      break;
    default:
      // Other keys are left to the caller.
      return false;
  }
  offset_ = std::clamp(offset, 0, max_offset);
  return true;
}

}  // namespace vexlon::ui
