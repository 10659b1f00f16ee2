/*
 * Edits text_ as UTF-8 bytes, with cursor_ a byte offset that edits and moves keep on character
 * starts through PreviousBoundary and NextBoundary. Every change to the text passes through
 * NotifyChanged. The finishing keys go to done_, which a Form sets through SetFinishedFunc.
 * Drawing puts the label first, then fills the field and scrolls it sideways so the cursor stays
 * visible.
 */
#include "ui/input_field.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace vexlon::ui {

void InputField::SetText(std::string text) {
  text_ = std::move(text);
  cursor_ = text_.size();
  NotifyChanged();
}

void InputField::SetCursor(size_t pos) { cursor_ = util::CharStart(text_, pos); }

void InputField::NotifyChanged() {
  if (changed_) changed_(text_);
}

// DecodeUTF8 advances pos over one sequence; at or past the end the size is returned, so Right at
// the end stays put.
size_t InputField::NextBoundary(size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  util::DecodeUTF8(text_, pos);
  return pos;
}

size_t InputField::PreviousBoundary(size_t pos) const {
  if (pos == 0) return 0;
  // Steps back over at most three continuation bytes (10xxxxxx) to a lead byte. For "é" (c3 a9)
  // with pos 2, start goes to 0, and decoding from 0 ends at 2, so 0 is returned. If the decode
  // does not end exactly at pos, only one byte is stepped back.
  size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text_[start]) & 0xc0) == 0x80) --start;
  // Only a well-formed sequence ending exactly at pos is one character.
  size_t probe = start;
  util::DecodeUTF8(text_, probe);
  return probe == pos ? start : pos - 1;
}

// An empty or reversed range does nothing and sends no change; otherwise the cursor lands at the
// start of the removed span.
void InputField::Erase(size_t from, size_t to) {
  if (from >= to) return;
  text_.erase(from, to - from);
  cursor_ = from;
  NotifyChanged();
}

bool InputField::HandleKey(const Key& key) {
  switch (key.code) {
    case KeyCode::Rune: {
      // Alt combinations and control characters are refused with false, so an outer handler can
      // take them.
      if (key.alt || key.rune < 0x20) return false;
      std::string bytes;
      util::AppendUTF8(bytes, key.rune);
      text_.insert(cursor_, bytes);
      // The cursor moves past every byte of the encoded character.
      cursor_ += bytes.size();
      NotifyChanged();
      return true;
    }
    case KeyCode::Backspace:
      Erase(PreviousBoundary(cursor_), cursor_);
      return true;
    case KeyCode::Delete:
      Erase(cursor_, NextBoundary(cursor_));
      return true;
    case KeyCode::Left:
      cursor_ = PreviousBoundary(cursor_);
      return true;
    case KeyCode::Right:
      cursor_ = NextBoundary(cursor_);
      return true;
    case KeyCode::Home:
      cursor_ = 0;
      return true;
    case KeyCode::End:
      cursor_ = text_.size();
      return true;
    case KeyCode::Enter:
    case KeyCode::Escape:
    case KeyCode::Tab:
    case KeyCode::Backtab:
      // Reported as handled even when there is no done callback.
      if (done_) done_(key);
      return true;
    case KeyCode::Ctrl:
      switch (key.rune) {
        case 'a':
          cursor_ = 0;
          return true;
        case 'e':
          cursor_ = text_.size();
          return true;
        case 'b':
          cursor_ = PreviousBoundary(cursor_);
          return true;
        case 'f':
          cursor_ = NextBoundary(cursor_);
          return true;
        case 'd':
          Erase(cursor_, NextBoundary(cursor_));
          return true;
        case 'u':
          Erase(0, cursor_);
          return true;
        case 'k':
          Erase(cursor_, text_.size());
          return true;
        case 'w': {
          // Ctrl-W removes the spaces right before the cursor, then the word before them. For "foo
          // bar  " with the cursor at the end, the first loop stops at 7, the second at 4, and the
          // text becomes "foo ". The second loop steps by character, so a multi-byte letter goes
          // whole.
          size_t from = cursor_;
          while (from > 0 && text_[from - 1] == ' ') --from;
          while (from > 0 && text_[from - 1] != ' ') from = PreviousBoundary(from);
          Erase(from, cursor_);
          return true;
        }
        default:
          return false;
      }
    default:
      return false;
  }
}

void InputField::DrawContent(Region& inner) {
  Style label_style{label_color_, BackgroundColor(), AttrNone};
  // A width set by a Form lines the fields up; 0 uses the label's own width.
  int label_columns = label_width_ > 0 ? label_width_ : TextWidth(label_);
  Region label_area = inner.Sub(0, 0, label_columns, 1);
  label_area.Print(0, 0, label_, label_style);

  int room = inner.Width() - label_columns;
  // A field width of 0, or one wider than the room left, takes the rest of the row; with no room
  // left, nothing more is drawn.
  int width = field_width_ > 0 ? std::min(field_width_, room) : room;
  if (width <= 0) return;
  Style field_style{field_fg_, field_bg_, AttrNone};
  Region field = inner.Sub(label_columns, 0, width, 1);
  field.Fill(field_style);

  std::vector<Glyph> before = ToGlyphs(std::string_view(text_).substr(0, cursor_), field_style);
  std::vector<Glyph> glyphs = before;
  AppendGlyphs(glyphs, std::string_view(text_).substr(cursor_), field_style);
  // The cursor column is the drawn width of the text before it, so escapes and double-width
  // characters count at their shown size.
  int cursor_column = GlyphsWidth(before);
  // Keep the cursor inside the field, leaving room for it after the last character.
  if (cursor_column - scroll_ >= width) scroll_ = cursor_column - width + 1;
  if (cursor_column < scroll_) scroll_ = cursor_column;
  // Scrolls no further than leaves one column after the last glyph, and never below 0, so deleting
  // text pulls the view back.
  scroll_ = std::max(0, std::min(scroll_, std::max(0, GlyphsWidth(glyphs) - width + 1)));
  field.Print(-scroll_, 0, glyphs);
  if (HasFocus()) field.SetCursor(cursor_column - scroll_, 0);
}

}  // namespace vexlon::ui
