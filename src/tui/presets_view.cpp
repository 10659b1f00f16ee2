/*
 * Builds the filter-presets overlay: a bordered list with one item per preset, its name in yellow
 * and its description and filter as grey secondary text. Selecting an item passes that preset's
 * filter to on_apply_. The list's done function calls on_close_. Both actions reach the view
 * through a weak pointer and do nothing once the view is gone or the callback is empty.
 */
#include "tui/presets_view.hpp"

#include "tui/markup_value.hpp"
#include "ui/color.hpp"

namespace vexlon::tui {
namespace {

// Only the first nine presets get the digit keys 1 to 9.
constexpr size_t kDigitShortcuts = 9;
// Dark cyan.
constexpr ui::Color kSelectedBackground = ui::Color::Rgb(0x008B8B);

std::string SecondaryLine(const config::Preset& p) {
  // Without a description, only the filter is shown.
  std::string text = p.Description.empty() ? p.Filter : p.Description + " — " + p.Filter;
  return "[gray]" + MarkupValue(text) + "[white]";
}

}  // namespace

PresetsView::PresetsView(std::vector<config::PresetEntry> presets, std::function<void(const std::string&)> on_apply,
                         std::function<void()> on_close)
    : list_(std::make_shared<ui::List>()),
      presets_(std::move(presets)),
      on_apply_(std::move(on_apply)),
      on_close_(std::move(on_close)) {}

std::shared_ptr<PresetsView> PresetsView::NewPresetsView(std::vector<config::PresetEntry> presets,
                                                         std::function<void(const std::string&)> on_apply,
                                                         std::function<void()> on_close,
                                                         const std::string& load_error) {
  // The view is owned by a shared_ptr before any item is added, so the actions can hold weak
  // pointers to it.
  std::shared_ptr<PresetsView> view(new PresetsView(std::move(presets), std::move(on_apply), std::move(on_close)));
  // Held weakly by the list's actions: the list may outlive the view in the
  // page container.
  std::weak_ptr<PresetsView> weak = view;

  ui::List& list = *view->list_;
  list.SetBorder(true);
  list.SetTitle(" Filter Presets (?) ");
  list.SetBorderColor(ui::colors::kAqua);
  list.SetShowSecondaryText(true);
  list.SetHighlightFullLine(true);
  list.SetSelectedBackgroundColor(kSelectedBackground);
  // The lines are our own markup around the presets' texts, which are escaped:
  // a filter such as User-Name == "[red]" shows as written.
  list.SetMarkup(true);
  if (!load_error.empty()) {
    // A load error comes first as an item with no shortcut and no action. The presets still follow
    // it.
    list.AddItem("[red]Presets file not read[white]", "[gray]" + MarkupValue(load_error) + "[white]", 0, nullptr);
  }
  for (size_t i = 0; i < view->presets_.size(); ++i) {
    const config::Preset& p = view->presets_[i].Preset;
    // For example, i 0 gives '1' and i 8 gives '9'; from i 9 on the shortcut is 0, meaning none.
    const char32_t shortcut = i < kDigitShortcuts ? static_cast<char32_t>(U'1' + i) : 0;
    // The action captures the index, not the preset, and reads presets_[i] only when the item is
    // chosen.
    list.AddItem("[yellow]" + MarkupValue(p.Name) + "[white]", SecondaryLine(p), shortcut, [weak, i] {
      auto self = weak.lock();
      if (self && self->on_apply_) self->on_apply_(self->presets_[i].Preset.Filter);
    });
  }
  list.SetDoneFunc([weak] {
    if (auto self = weak.lock(); self && self->on_close_) self->on_close_();
  });
  return view;
}

}  // namespace vexlon::tui
