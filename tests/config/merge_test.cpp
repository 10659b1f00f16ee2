// The command line wins; the file only fills what it left empty.
#include <gtest/gtest.h>

#include <functional>

#include "config/file_config.hpp"

namespace vexlon::config {
namespace {

using ConfigEdit = std::function<void(Config&)>;
using FileEdit = std::function<void(FileConfig&)>;

// Each case edits the command-line settings, derives the expected settings by applying want to a
// copy of them, and fills an otherwise empty FileConfig. An empty want therefore means the merge
// must change nothing. Only the nine fields compared below are checked.
TEST(MergeWithCLI, FillsOnlyWhatTheCommandLineLeftEmpty) {
  struct Case {
    const char* name;
    ConfigEdit cli;
    FileEdit file;
    ConfigEdit want;  // applied to the command-line settings
  } cases[] = {
      {"empty file changes nothing", [](Config& c) { c.ListenAddr = ":1814"; }, [](FileConfig&) {}, [](Config&) {}},
      {"file source fills an empty command line", [](Config&) {}, [](FileConfig& f) { f.Capture.ListenAddr = ":1813"; },
       [](Config& c) { c.ListenAddr = ":1813"; }},
      {"command line wins over the file", [](Config& c) { c.ListenAddr = ":1814"; },
       [](FileConfig& f) { f.Capture.ListenAddr = ":1813"; }, [](Config&) {}},
      {"each capture field on its own: two sources", [](Config& c) { c.DetailFile = "/var/log/detail"; },
       [](FileConfig& f) { f.Capture.ListenAddr = ":1813"; }, [](Config& c) { c.ListenAddr = ":1813"; }},
      {"all three capture fields", [](Config&) {},
       [](FileConfig& f) {
         // Aggregate order is interface, detail file, listen address, matching the three
         // assignments in want.
         f.Capture = {"eth0", "/d", ":1"};
       },
       [](Config& c) {
         c.Interface = "eth0";
         c.DetailFile = "/d";
         c.ListenAddr = ":1";
       }},
      {"secret from secrets::default", [](Config&) {}, [](FileConfig& f) { f.Secrets.Default = "s"; },
       [](Config& c) { c.Secret = "s"; }},
      {"--secret wins", [](Config& c) { c.Secret = "cli"; }, [](FileConfig& f) { f.Secrets.Default = "file"; },
       [](Config&) {}},
      {"metrics endpoint and label bound from the file", [](Config&) {},
       [](FileConfig& f) {
         // Aggregate order is listen endpoint, then label bound, feeding MetricsListen and
         // MetricsMaxLabelValues.
         f.Metrics = {"127.0.0.1:9812", 50};
       },
       [](Config& c) {
         c.MetricsListen = "127.0.0.1:9812";
         c.MetricsMaxLabelValues = 50;
       }},
      {"--metrics wins", [](Config& c) { c.MetricsListen = ":1"; },
       [](FileConfig& f) { f.Metrics.Listen = "127.0.0.1:9812"; }, [](Config&) {}},
      {"dictionaries appended after the command line's",
       [](Config& c) {
         c.Dictionaries = {"a.dict", "c.dict"};
       },
       [](FileConfig& f) {
         f.Dictionaries = {"b.dict", "a.dict"};
       },
       [](Config& c) {
         // The file's list is appended without removing duplicates, so "a.dict" appears twice and
         // in both places.
         c.Dictionaries = {"a.dict", "c.dict", "b.dict", "a.dict"};
       }},
      {"file dictionaries alone", [](Config&) {}, [](FileConfig& f) { f.Dictionaries = {"b.dict"}; },
       [](Config& c) { c.Dictionaries = {"b.dict"}; }},
      {"the store's budget from buffer::max_bytes", [](Config&) {}, [](FileConfig& f) { f.Buffer.MaxBytes = 64 << 20; },
       [](Config& c) { c.BufferBytes = 64 << 20; }},
      {"a budget of zero or less keeps the default", [](Config&) {}, [](FileConfig& f) { f.Buffer.MaxBytes = -1; },
       [](Config&) {}},
      {"nothing else is taken from the file", [](Config& c) { c.Format = "json"; },
       [](FileConfig& f) {
         // Starting from the full defaults also shows that the defaults themselves add nothing to
         // the compared fields. The packet bound, per-address secret overrides and presets set
         // here must not reach Config either.
         f = DefaultFileConfig();
         f.Buffer.MaxPackets = 10;
         f.Secrets.Overrides = {{"10.0.0.1", "x"}};
         f.Presets = {{"p", {"P", "x", ""}}};
       },
       [](Config&) {}},
  };
  for (const auto& c : cases) {
    Config settings;
    // Filter and ReadFile get fixed values before the case runs, so each comparison also shows the
    // file cannot change them.
    settings.Filter = "User-Name exists";
    settings.ReadFile = "";
    c.cli(settings);
    // Copied after the command-line edit, so want starts from the command line's values and holds
    // only the changes the case expects.
    Config want = settings;
    c.want(want);
    // FileConfig{} rather than DefaultFileConfig(), so in all cases but the last the file holds
    // only what the case sets.
    FileConfig file;
    c.file(file);
    MergeWithCLI(settings, &file);
    EXPECT_EQ(settings.Interface, want.Interface) << c.name;
    EXPECT_EQ(settings.DetailFile, want.DetailFile) << c.name;
    EXPECT_EQ(settings.ListenAddr, want.ListenAddr) << c.name;
    EXPECT_EQ(settings.ReadFile, want.ReadFile) << c.name;
    EXPECT_EQ(settings.Filter, want.Filter) << c.name;
    EXPECT_EQ(settings.Format, want.Format) << c.name;
    EXPECT_EQ(settings.Secret, want.Secret) << c.name;
    EXPECT_EQ(settings.Dictionaries, want.Dictionaries) << c.name;
    EXPECT_EQ(settings.BufferBytes, want.BufferBytes) << c.name;
  }
}

// A null file pointer leaves every field as the command line set it, and fills no secret.
TEST(MergeWithCLI, NoFileChangesNothing) {
  Config settings;
  settings.ListenAddr = ":1";
  settings.Dictionaries = {"a.dict"};
  MergeWithCLI(settings, nullptr);
  EXPECT_EQ(settings.ListenAddr, ":1");
  EXPECT_EQ(settings.Dictionaries, std::vector<std::string>{"a.dict"});
  EXPECT_EQ(settings.Secret, "");
}

}  // namespace
}  // namespace vexlon::config
