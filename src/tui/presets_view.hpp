#pragma once
// The presets picker: the filter presets loaded at start, each applied to the
// live packet list with one keystroke (its digit, or Enter on it).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/preset.hpp"
#include "ui/list.hpp"

namespace vexlon::tui {

class PresetsView {
 public:
  // on_apply gets the chosen preset's filter text; on_close leaves the picker.
  // load_error, when not empty, says why the presets file was not read: it
  // heads the list, so an empty picker is never without a word why. The
  // list's actions hold the view weakly: keep the view as long as its list is
  // shown.
  static std::shared_ptr<PresetsView> NewPresetsView(std::vector<config::PresetEntry> presets,
                                                     std::function<void(const std::string&)> on_apply,
                                                     std::function<void()> on_close,
                                                     const std::string& load_error = {});

  PresetsView(const PresetsView&) = delete;
  PresetsView& operator=(const PresetsView&) = delete;
  ~PresetsView() = default;

  // The list (the page and its focus target).
  std::shared_ptr<ui::Widget> Primitive() const { return list_; }
  std::shared_ptr<ui::List> List() const { return list_; }

 private:
  PresetsView(std::vector<config::PresetEntry> presets, std::function<void(const std::string&)> on_apply,
              std::function<void()> on_close);

  std::shared_ptr<ui::List> list_;
  std::vector<config::PresetEntry> presets_;
  std::function<void(const std::string&)> on_apply_;
  std::function<void()> on_close_;
};

}  // namespace vexlon::tui
