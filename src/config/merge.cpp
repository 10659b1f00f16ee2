#include "config/file_config.hpp"

namespace vexlon::config {
namespace {

void FillIfEmpty(std::string& setting, const std::string& from_file) {
  if (setting.empty() && !from_file.empty()) setting = from_file;
}

}  // namespace

void MergeWithCLI(Config& settings, const FileConfig* file) {
  if (file == nullptr) return;
  // Each capture field is filled on its own: a command line naming one kind of
  // source and a file naming another end with two, which source selection
  // refuses rather than silently preferring one.
  FillIfEmpty(settings.Interface, file->Capture.Interface);
  FillIfEmpty(settings.DetailFile, file->Capture.DetailFile);
  FillIfEmpty(settings.ListenAddr, file->Capture.ListenAddr);
  FillIfEmpty(settings.PcapFilter, file->Capture.PcapFilter);
  FillIfEmpty(settings.Secret, file->Secrets.Default);
  settings.SecretOverrides = file->Secrets.Overrides;
  if (file->Buffer.MaxBytes > 0) settings.BufferBytes = file->Buffer.MaxBytes;
  if (file->Transactions.Timeout.count() > 0) settings.TransactionTimeout = file->Transactions.Timeout;
  if (file->Transactions.DuplicateWindow.count() > 0) settings.DuplicateWindow = file->Transactions.DuplicateWindow;
  FillIfEmpty(settings.MetricsListen, file->Metrics.Listen);
  if (file->Metrics.MaxLabelValues > 0) settings.MetricsMaxLabelValues = file->Metrics.MaxLabelValues;
  settings.Dictionaries.insert(settings.Dictionaries.end(), file->Dictionaries.begin(), file->Dictionaries.end());
}

}  // namespace vexlon::config
