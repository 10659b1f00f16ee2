// Filter presets: the built-in set, the presets file, the configuration
// file's presets, and how LoadPresets combines and orders them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/file_config.hpp"
#include "config/preset.hpp"
#include "config/scoped_env.hpp"
#include "support/test_support.hpp"

namespace vexlon::config {
namespace {

namespace fs = std::filesystem;

// Gives just the keys in order, so a test can check ordering without the preset contents.
std::vector<std::string> Keys(const std::vector<PresetEntry>& entries) {
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.Key);
  return keys;
}

// BuiltinPresets gives the six in this stored order, not sorted; LoadPresets returns them sorted,
// as kBuiltinOrder below shows.
TEST(BuiltinPresets, TheSixInStoredOrder) {
  const std::vector<PresetEntry> want = {
      {"rejects-only", {"Auth Rejects Only", "packet.type == Access-Reject", ""}},
      {"auth-traffic",
       {"Authentication Traffic", "packet.type in [Access-Request, Access-Accept, Access-Reject, Access-Challenge]",
        ""}},
      {"acct-boundaries",
       {"Session Boundaries", "Acct-Status-Type == \"Start\" OR Acct-Status-Type == \"Stop\"",
        "Show only Acct-Start and Acct-Stop (hide interim updates)"}},
      {"no-interim", {"All Except Interim Updates", "NOT Acct-Status-Type == \"Interim-Update\"", ""}},
      {"coa-disconnect",
       {"CoA & Disconnect",
        "packet.type in [CoA-Request, CoA-ACK, CoA-NAK, Disconnect-Request, Disconnect-ACK, Disconnect-NAK]", ""}},
      {"long-sessions", {"Long Sessions (>1h)", "Acct-Session-Time > 3600", "Sessions active longer than 1 hour"}},
  };
  EXPECT_EQ(BuiltinPresets(), want);
}

// The presets file's keys are matched exactly: "Presets" at the top and "Name" inside a preset are
// ignored, and so is an unknown key such as "extra". Any scalar is kept as its text, so 3600 and
// true become strings, while ~ and a null preset become empty. Names that differ only in case are
// separate entries.
TEST(ParsePresetsFile, ShapeAndExactKeys) {
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, Preset> want;
  } cases[] = {
      {"empty", "", {}},
      {"no presets key", "other: 1\n", {}},
      {"null presets", "presets:\n", {}},
      {"empty presets", "presets: {}\n", {}},
      {"one preset, keys kept as written",
       "presets:\n  VPN-Users:\n    name: VPN\n    filter: NAS-Port-Type == Virtual\n    description: tunnels\n",
       {{"VPN-Users", {"VPN", "NAS-Port-Type == Virtual", "tunnels"}}}},
      {"description may be absent", "presets:\n  a: {name: A, filter: x}\n", {{"a", {"A", "x", ""}}}},
      {"keys are matched exactly",
       "Presets:\n  a: {name: A}\npresets:\n  b: {Name: B, filter: y, extra: z}\n",
       {{"b", {"", "y", ""}}}},
      {"scalars of any kind are text",
       "presets:\n  n: {name: 3600, filter: true, description: ~}\n",
       {{"n", {"3600", "true", ""}}}},
      {"a null preset is an empty one", "presets:\n  blank:\n", {{"blank", {}}}},
      {"same name in different case",
       "presets:\n  vpn: {name: a}\n  VPN: {name: b}\n",
       {{"vpn", {"a", "", ""}}, {"VPN", {"b", "", ""}}}},
  };
  for (const auto& c : cases) {
    auto got = ParsePresetsFile(c.text);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->Presets, c.want) << c.name;
  }
}

// Shape errors name the path of keys joined by "::", or "the document" for the root, with a
// 1-based position. For example, in "presets: [a, b]" the '[' sits at column 10 after the eight
// characters of "presets:" and a space. A duplicate key is reported at its second occurrence, and
// a syntax error carries only its position.
TEST(ParsePresetsFile, Failures) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"presets: [a, b]\n", "yaml: presets (line 1, column 10): expected a mapping, got a sequence"},
      {"presets:\n  a: just a filter\n", "yaml: presets::a (line 2, column 6): expected a mapping, got a string"},
      {"presets:\n  a:\n    name: [x]\n",
       "yaml: presets::a::name (line 3, column 11): expected a string, got a sequence"},
      {"presets:\n  a: {name: x}\n  a: {name: y}\n",
       "yaml: presets::a (line 3, column 3): the key occurs more than once"},
      {"- presets\n", "yaml: the document (line 1, column 1): expected a mapping, got a sequence"},
      {"presets:\n  a: {name: [x}\n", "yaml: line 2, column 15: illegal flow end"},
  };
  for (const auto& c : cases) {
    auto got = ParsePresetsFile(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want) << c.text;
  }
}

// A temporary HOME with optional filters.yaml and config.yaml in its
// configuration directory ("<directory>" makes a directory of that name).
struct Home {
  testing::TempDir tmp;
  // Default member initialisers run in declaration order, so tmp exists before env and dir read
  // its path; moving tmp below them would read an unbuilt object.
  testing::ScopedEnv env{"HOME", tmp.path().string()};
  fs::path dir = tmp.path() / ".config" / "vexlon";

  // The configuration directory is created even when both arguments are nullopt, giving a HOME
  // whose directory is present but empty.
  Home(const std::optional<std::string>& filters, const std::optional<std::string>& config) {
    fs::create_directories(dir);
    Put("filters.yaml", filters);
    Put("config.yaml", config);
  }
  void Put(const std::string& name, const std::optional<std::string>& content) const {
    // nullopt means the file is not created at all, unlike an empty string, which writes an empty
    // file.
    if (!content) return;
    if (*content == "<directory>") {
      fs::create_directories(dir / name);
    } else {
      tmp.Write(".config/vexlon/" + name, *content);
    }
  }
};

// The built-in keys in byte order, as LoadPresets returns them.
const std::vector<std::string> kBuiltinOrder = {"acct-boundaries", "auth-traffic", "coa-disconnect",
                                                "long-sessions",   "no-interim",   "rejects-only"};

// The built-ins are used only when neither file gives a preset; a configuration file without
// presets still leaves them. Configuration-file keys are lower-cased and accept "Name" and
// "Filter", but presets-file keys are not. On an equal key the presets file wins, so presets-file
// "VPN" and configuration-file "VPN", which becomes "vpn", are both kept. A configuration file
// that fails to parse or has a type error, and a presets file that is a directory, are passed
// over.
TEST(LoadPresets, CombinesTheTwoFiles) {
  struct Case {
    const char* name;
    std::optional<std::string> filters, config;
    std::vector<PresetEntry> want;  // empty: the built-ins
  } cases[] = {
      {"neither file", std::nullopt, std::nullopt, {}},
      {"one preset in the presets file",
       "presets:\n  mine: {name: Mine, filter: User-Name exists}\n",
       std::nullopt,
       {{"mine", {"Mine", "User-Name exists", ""}}}},
      {"an empty presets file", "", std::nullopt, {}},
      {"an empty presets mapping", "presets: {}\n", "dictionaries: [a.dict]\n", {}},
      {"configuration file presets, keys lower-cased",
       std::nullopt,
       "presets:\n  Guests: {Name: Guests, Filter: 'User-Name contains \"guest\"'}\n",
       {{"guests", {"Guests", "User-Name contains \"guest\"", ""}}}},
      {"empty presets file falls through to the configuration file",
       "presets:\n",
       "presets:\n  c: {name: C, filter: x}\n",
       {{"c", {"C", "x", ""}}}},
      {"the presets file wins on equal keys",
       "presets:\n  shared: {name: From filters.yaml, filter: a}\n",
       "presets:\n  shared: {name: From config.yaml, filter: b}\n  other: {name: O, filter: c}\n",
       {{"other", {"O", "c", ""}}, {"shared", {"From filters.yaml", "a", ""}}}},
      {"equal but for case: both kept",
       "presets:\n  VPN: {name: upper, filter: a}\n",
       "presets:\n  VPN: {name: lower, filter: b}\n",
       {{"VPN", {"upper", "a", ""}}, {"vpn", {"lower", "b", ""}}}},
      {"sorted by key in byte order",
       "presets:\n  b: {}\n  B: {}\n  _x: {}\n  \xc3\xa9: {}\n  a-1: {}\n  a: {}\n",
       std::nullopt,
       {{"B", {}}, {"_x", {}}, {"a", {}}, {"a-1", {}}, {"b", {}}, {"\xc3\xa9", {}}}},
      {"a failing configuration file is passed over", std::nullopt, "presets: [\n", {}},
      {"a configuration file with a type error is passed over",
       "presets:\n  f: {name: F}\n",
       "display: {colour: maybe}\npresets:\n  c: {name: C}\n",
       {{"f", {"F", "", ""}}}},
      {"a presets file that is a directory is passed over",
       "<directory>",
       "presets:\n  c: {name: C}\n",
       {{"c", {"C", "", ""}}}},
  };
  for (const auto& c : cases) {
    Home home(c.filters, c.config);
    auto got = LoadPresets("");
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Message();
    // For the built-ins, the keys must come in sorted order and each entry must equal some
    // built-in in every field.
    if (c.want.empty()) {
      EXPECT_EQ(Keys(*got), kBuiltinOrder) << c.name;
      for (const auto& e : *got) {
        bool found = false;
        for (const auto& b : BuiltinPresets()) found = found || b == e;
        EXPECT_TRUE(found) << c.name << ": " << e.Key;
      }
    } else {
      EXPECT_EQ(*got, c.want) << c.name;
    }
  }
}

// Unlike a missing, unreadable or oversized presets file, one that does not parse fails the whole
// call, even when the configuration file has presets. The message is "parsing <path>: " followed
// by the parser's message.
TEST(LoadPresets, ABrokenPresetsFileFailsTheWholeCall) {
  Home home("presets:\n  a: {name: [x}\n", "presets:\n  c: {name: C}\n");
  auto got = LoadPresets("");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(),
            "parsing " + (home.dir / "filters.yaml").string() + ": yaml: line 2, column 15: illegal flow end");

  // Built while home is alive, so its ScopedEnv points HOME at its own directory. Destruction runs
  // in reverse, restoring HOME step by step.
  Home shape("presets:\n  - a\n", std::nullopt);
  got = LoadPresets("");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "parsing " + (shape.dir / "filters.yaml").string() +
                                       ": yaml: presets (line 2, column 3): expected a mapping, got a sequence");
}

TEST(LoadPresets, OversizedPresetsFileIsPassedOver) {
  // (1<<20)+1 newlines is one byte over the size limit; here the file is passed over and only the
  // configuration file's preset remains.
  Home home(std::string((size_t{1} << 20) + 1, '\n'), "presets:\n  c: {name: C}\n");
  auto got = LoadPresets("");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(Keys(*got), std::vector<std::string>{"c"});
}

TEST(LoadPresets, UnreadablePresetsFileIsPassedOver) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root, which permission bits do not stop; "
                    "CombinesTheTwoFiles covers an unreadable presets file with a directory";
  }
  Home home("presets:\n  hidden: {name: H}\n", "presets:\n  c: {name: C}\n");
  ::chmod((home.dir / "filters.yaml").c_str(), 0);
  auto got = LoadPresets("");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(Keys(*got), std::vector<std::string>{"c"});
}

// With an explicit configuration path, filters.yaml is looked for in that path's directory (etc/
// here) and never in the home directory. The configuration key "Custom" comes back as "custom",
// sorted after "beside".
TEST(LoadPresets, ExplicitPathLooksBesideIt) {
  // The default directory has presets of its own that must not be used.
  Home home("presets:\n  home: {name: H}\n", "presets:\n  home-config: {name: HC}\n");
  home.tmp.Write("etc/filters.yaml", "presets:\n  beside: {name: B, filter: x}\n");
  auto config = home.tmp.Write("etc/vexlon.conf", "presets:\n  Custom: {name: C, filter: y}\n");

  auto got = LoadPresets(config.string());
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(*got, (std::vector<PresetEntry>{{"beside", {"B", "x", ""}}, {"custom", {"C", "y", ""}}}));

  // A path in a directory without filters.yaml, naming a file that does not exist: built-ins.
  got = LoadPresets((home.tmp.path() / "nowhere" / "config.yaml").string());
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(Keys(*got), kBuiltinOrder);
}

TEST(LoadPresets, WithoutHomeTheWorkingDirectoryIsSearched) {
  testing::TempDir cwd;
  cwd.Write("filters.yaml", "presets:\n  here: {name: Here, filter: x}\n");
  testing::ScopedCwd in(cwd.path());
  // HOME is unset only after the working directory has moved, and the two guards restore in
  // reverse order.
  testing::ScopedEnv home("HOME", std::nullopt);

  auto got = LoadPresets("");
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(*got, (std::vector<PresetEntry>{{"here", {"Here", "x", ""}}}));

  // A relative configuration path: its directory is "." and the message names
  // the file as the directory part makes it.
  cwd.Write("filters.yaml", "presets: [\n");
  got = LoadPresets("config.yaml");
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Message().starts_with("parsing filters.yaml: yaml: line ")) << got.error().Message();
}

}  // namespace
}  // namespace vexlon::config
