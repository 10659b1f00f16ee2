#pragma once
// A labelled choice among fixed options: Enter opens the option list, Enter
// again picks the highlighted option.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/form_item.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class DropDown : public Widget, public FormItem {
 public:
  void SetLabel(std::string label) { label_ = std::move(label); }
  const std::string& Label() const override { return label_; }
  void SetLabelWidth(int width) override { label_width_ = width; }
  void SetLabelColor(Color c) { label_color_ = c; }
  void SetFieldBackgroundColor(Color c) { field_bg_ = c; }
  void SetFieldTextColor(Color c) { field_fg_ = c; }

  // Options are plain text.
  void SetOptions(std::vector<std::string> options);
  const std::vector<std::string>& Options() const { return options_; }
  // Selects an option (-1 for none) and reports it.
  void SetCurrentOption(int index);
  // The selected option's index and text; (-1, "") when none is selected.
  std::pair<int, std::string> CurrentOption() const;

  // Called with the text and index of an option when it becomes selected.
  void SetSelectedFunc(std::function<void(const std::string&, int)> fn) { selected_ = std::move(fn); }
  void SetFinishedFunc(std::function<void(Key)> fn) override { finished_ = std::move(fn); }

  bool IsOpen() const { return open_; }
  // Closed: Enter, space or Down open the list; Tab, Backtab and Escape finish.
  // Open: Up, Down, Home, End, PgUp and PgDn move the highlight, Enter or space
  // pick it, Escape closes the list without picking.
  bool HandleKey(const Key& key) override;

  // Draws the open option list under the field (above it when there is no room
  // below), anywhere within area; a form calls this after drawing everything
  // else so the list lies on top.
  void DrawList(Region area) const;

 protected:
  void DrawContent(Region& inner) override;

 private:
  int FieldColumns() const;

  std::string label_;
  int label_width_ = 0;
  Color label_color_;
  Color field_bg_;
  Color field_fg_;
  std::vector<std::string> options_;
  int current_ = -1;
  bool open_ = false;
  int highlight_ = 0;
  Rect field_;  // where the field was last drawn
  std::function<void(const std::string&, int)> selected_;
  std::function<void(Key)> finished_;
};

}  // namespace vexlon::ui
