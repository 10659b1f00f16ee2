#include "tui/export_view.hpp"

#include <fmt/format.h>

#include "tui/export_file.hpp"
#include "tui/export_format.hpp"
#include "tui/markup_value.hpp"

namespace vexlon::tui {
namespace {

constexpr int kPathWidth = 50;

std::string FailureMessage(const ExportFailure& failure) {
  // The error names the path the user typed, which may hold brackets.
  const std::string error = MarkupValue(failure.error.Message());
  switch (failure.step) {
    case ExportStep::Create:
    case ExportStep::Formatter:
      return "[red]Export error: " + error + "[white]";
    case ExportStep::Write:
      return "[red]Export write error: " + error + "[white]";
    case ExportStep::Flush:
      return "[red]Export flush error: " + error + "[white]";
  }
  return "[red]Export error: " + error + "[white]";
}

}  // namespace

ExportView::ExportView(std::function<ExportList()> packets, std::function<void()> on_done,
                       std::function<void(const std::string&)> status_fn)
    : form_(std::make_shared<ui::Form>()),
      on_done_(std::move(on_done)),
      packets_(std::move(packets)),
      status_fn_(std::move(status_fn)) {}

std::shared_ptr<ExportView> ExportView::NewExportView(std::function<ExportList()> packets,
                                                      std::function<void()> on_done,
                                                      std::function<void(const std::string&)> status_fn) {
  std::shared_ptr<ExportView> view(new ExportView(std::move(packets), std::move(on_done), std::move(status_fn)));
  // Held weakly by the buttons: the form may outlive the view in the page container.
  std::weak_ptr<ExportView> weak = view;
  std::vector<std::string> options;
  for (const ExportFormat& f : kExportFormats) options.emplace_back(f.option);

  ui::Form& form = *view->form_;
  form.AddDropDown("Format", std::move(options), 0);
  // Computed once: reopening the dialog shows the same default, or what was typed.
  form.AddInputField("Path", DefaultExportPath(), kPathWidth);
  form.AddButton("Export", [weak] {
    if (auto self = weak.lock()) self->DoExport();
  });
  form.AddButton("Cancel", [weak] {
    if (auto self = weak.lock(); self && self->on_done_) self->on_done_();
  });
  form.SetBorder(true);
  form.SetTitle(" Export Filtered Packets (F5) ");
  form.SetBorderColor(ui::colors::kAqua);
  form.SetTitleColor(ui::colors::kWhite);
  form.SetButtonsAlign(ui::Align::Center);
  return view;
}

bool ExportView::ListOpen() const {
  auto format = form_->DropDownNamed("Format");
  return format && format->IsOpen();
}

void ExportView::Finish(const std::string& message) {
  if (status_fn_) status_fn_(message);
  if (on_done_) on_done_();
}

void ExportView::DoExport() {
  std::string option;
  if (auto format = form_->DropDownNamed("Format")) option = format->CurrentOption().second;
  std::string path;
  if (auto input = form_->InputFieldNamed("Path")) path = input->Text();

  // With no option selected: no extension, and the formatter's default (text).
  const ExportFormat* format = FindExportFormat(option);
  if (format != nullptr) path += format->extension;
  const std::string_view formatter = format != nullptr ? format->formatter : std::string_view();

  const ExportList list = packets_ ? packets_() : ExportList{};
  const std::vector<radius::PacketRef>& packets = list.packets;
  if (packets.empty()) {
    Finish("[yellow]Export: no packets to export[white]");
    return;
  }
  if (auto done = ExportToFile(path, formatter, packets, list.context); !done) {
    Finish(FailureMessage(done.error()));
    return;
  }
  Finish(fmt::format("[green]Exported {} packets to {}[white]", packets.size(), MarkupValue(path)));
}

}  // namespace vexlon::tui
