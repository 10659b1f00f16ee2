#pragma once
// The export dialog: writes the listed packets (those that passed the live
// filter) to a file in one of the four output formats, reports the outcome on
// the message line and closes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "radius/packet.hpp"
#include "tui/export_file.hpp"
#include "ui/form.hpp"

namespace vexlon::tui {

class ExportView {
 public:
  // packets returns a copy of the listed packets; on_done leaves the dialog;
  // status_fn shows a markup message on the message line. All three run on the
  // interface thread and must not wait for it. The form's buttons hold the view
  // weakly: keep the view as long as its form is shown.
  static std::shared_ptr<ExportView> NewExportView(std::function<ExportList()> packets, std::function<void()> on_done,
                                                   std::function<void(const std::string&)> status_fn);

  ExportView(const ExportView&) = delete;
  ExportView& operator=(const ExportView&) = delete;
  ~ExportView() = default;

  // The form: Format, Path, then the Export and Cancel buttons.
  std::shared_ptr<ui::Widget> Primitive() const { return form_; }
  std::shared_ptr<ui::Form> Form() const { return form_; }

  // What the Export button runs: writes the file, reports, closes the dialog.
  void DoExport();
  // The Format list is open: Escape closes it, not the dialog.
  bool ListOpen() const;

 private:
  ExportView(std::function<ExportList()> packets, std::function<void()> on_done,
             std::function<void(const std::string&)> status_fn);
  void Finish(const std::string& message);

  std::shared_ptr<ui::Form> form_;
  std::function<void()> on_done_;
  std::function<ExportList()> packets_;
  std::function<void(const std::string&)> status_fn_;
};

}  // namespace vexlon::tui
