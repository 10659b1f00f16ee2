// Finding and reading the configuration file on disk, under a temporary HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/file_config.hpp"
#include "config/scoped_env.hpp"
#include "support/test_support.hpp"

namespace vexlon::config {
namespace {

namespace fs = std::filesystem;

// Sentinel content for Home: an entry whose content equals this text is made as a directory of
// that name instead of a file, which is how the search is shown to pass over directories.
constexpr const char* kDirectory = "<directory>";

// A HOME whose configuration directory holds the given files ("<directory>"
// as content makes a directory of that name).
struct Home {
  testing::TempDir tmp;
  // Optional so that it can be emplaced in the constructor body once tmp exists. Members are
  // destroyed in reverse order, so HOME is restored before the temporary directory is removed.
  std::optional<testing::ScopedEnv> env;
  fs::path config_dir;

  // Sets HOME first, then creates the entries in the order given. The cases list files in an order
  // different from the search order, so the file that wins is decided by the search and not by
  // which file was written last.
  explicit Home(const std::vector<std::pair<std::string, std::string>>& files) {
    env.emplace("HOME", tmp.path().string());
    // Must agree with the relative path passed to tmp.Write below: both point at .config/vexlon
    // under the temporary HOME.
    config_dir = tmp.path() / ".config" / "vexlon";
    for (const auto& [name, content] : files) {
      if (content == kDirectory) {
        fs::create_directories(config_dir / name);
      } else {
        tmp.Write(".config/vexlon/" + name, content);
      }
    }
  }
};

// Builds a minimal YAML file that sets only the listen address. For example, Listen("1") gives
// "capture:\n  listen: ':1'\n", and the cases expect ":1". The single quotes keep the leading
// colon part of the string.
std::string Listen(const std::string& port) { return "capture:\n  listen: ':" + port + "'\n"; }

// Each case compares the whole result with the defaults plus one listen address, so it also checks
// that no other field moved. The cases fix the search order: .json before .yaml, .yaml before
// .yml, .env before no extension. An unlisted extension, another base name or a differently cased
// name is never read, and an empty file leaves the defaults.
TEST(LoadFileConfig, SearchesTheConfigurationDirectory) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string want_listen;  // "": nothing was read, the defaults stand
  } cases[] = {
      {"no files", {}, ""},
      {"config.yaml", {{"config.yaml", Listen("1")}}, ":1"},
      {"config.yml", {{"config.yml", Listen("2")}}, ":2"},
      {"config without extension", {{"config", Listen("3")}}, ":3"},
      {"any listed extension is read as YAML", {{"config.ini", Listen("4")}}, ":4"},
      {".json comes first", {{"config.yaml", Listen("1")}, {"config.json", Listen("5")}}, ":5"},
      {".yaml before .yml", {{"config.yml", Listen("2")}, {"config.yaml", Listen("1")}}, ":1"},
      {".env before no extension", {{"config", Listen("3")}, {"config.env", Listen("6")}}, ":6"},
      {"a directory is passed over", {{"config.yaml", kDirectory}, {"config.yml", Listen("2")}}, ":2"},
      {"other extensions are not searched", {{"config.txt", Listen("7")}, {"settings.yaml", Listen("8")}}, ""},
      {"names are case-sensitive", {{"Config.yaml", Listen("9")}}, ""},
      {"an empty file", {{"config.yaml", ""}}, ""},
  };
  for (const auto& c : cases) {
    // A fresh Home per iteration; its destructor at the end of the iteration restores HOME, so no
    // case sees another case's files.
    Home home(c.files);
    // An empty path asks for the search of the configuration directory rather than an explicit
    // file.
    auto got = LoadFileConfig("");
    // gtest evaluates the streamed message only when the assertion fails, so got.error() is
    // reached only when there is no value.
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Message();
    FileConfig want = DefaultFileConfig();
    want.Capture.ListenAddr = c.want_listen;
    EXPECT_EQ(*got, want) << c.name;
  }
}

// With HOME unset or set to an empty string the result is FileConfig{}, value-initialised and not
// DefaultFileConfig(), so not even the defaults are applied.
TEST(LoadFileConfig, NoConfigurationDirectoryMeansNotEvenDefaults) {
  // The two values are an unset variable (nullopt) and a variable set to an empty string; both
  // must be treated alike.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::ScopedEnv home("HOME", value);
    auto got = LoadFileConfig("");
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, FileConfig{});
  }
  // An explicit path needs no home directory.
  testing::TempDir tmp;
  auto path = tmp.Write("vexlon.conf", Listen("10"));
  // HOME is unset only after the file is written, so only the lookup runs without a home
  // directory.
  testing::ScopedEnv home("HOME", std::nullopt);
  auto got = LoadFileConfig(path.string());
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  EXPECT_EQ(got->Capture.ListenAddr, ":10");
  // The explicit file sets only the listen address, yet MaxPackets carries its default value, so
  // the defaults lie under whatever an explicit file sets.
  EXPECT_EQ(got->Buffer.MaxPackets, 1000000);
}

// An explicit path that is absent, lies in a missing directory, runs through a regular file, or is
// a dangling symlink yields the defaults rather than an error. The config.yaml in the home
// directory, set to ":1", never appears in the results.
TEST(LoadFileConfig, ExplicitPath) {
  Home home({{"config.yaml", Listen("1")}});
  fs::create_directories(home.tmp.path() / "etc");
  home.tmp.Write("etc/custom.conf", Listen("2"));
  home.tmp.Write("plain-file", "x");
  // The symlink's target is never created, so opening dangling.yaml fails as for a missing file.
  fs::create_symlink(home.tmp.path() / "missing-target", home.tmp.path() / "dangling.yaml");

  struct Case {
    std::string path;
    std::string want_listen;
  } cases[] = {
      {(home.tmp.path() / "etc/custom.conf").string(), ":2"},  // the default file is not consulted
      {(home.tmp.path() / "etc/absent.yaml").string(), ""},
      {(home.tmp.path() / "no-such-dir/config.yaml").string(), ""},
      {(home.tmp.path() / "plain-file/config.yaml").string(), ""},  // a file where a directory should be
      {(home.tmp.path() / "dangling.yaml").string(), ""},
  };
  for (const auto& c : cases) {
    auto got = LoadFileConfig(c.path);
    ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error().Message();
    FileConfig want = DefaultFileConfig();
    want.Capture.ListenAddr = c.want_listen;
    EXPECT_EQ(*got, want) << c.path;
  }
}

// These paths exist but cannot be used, and each must fail with the exact message given. The
// "open" stage reports a path that is not a regular file, while the "read" stage reports a
// directory or a file that is too large.
TEST(LoadFileConfig, FilesThatCannotBeRead) {
  testing::TempDir tmp;
  fs::create_directories(tmp.path() / "a-directory");
  // A comment line repeated to just past the size limit; the same file one
  // byte shorter is read.
  std::string big(size_t{1} << 20, '#');
  // Puts a newline at every 64th byte (63, 127, …), giving lines of 63 '#' characters. Because
  // 1<<20 is 1048576, a multiple of 64, the last byte at 1048575 is also a newline, so the whole
  // file is YAML comments.
  for (size_t i = 63; i < big.size(); i += 64) big[i] = '\n';
  auto at_limit = tmp.Write("at-limit.yaml", big);
  // 1048577 bytes, one over the limit; the extra byte is just an empty line, so only the size can
  // make this file fail.
  auto over_limit = tmp.Write("over-limit.yaml", big + "\n");
  // A FIFO would block open() until a writer comes, and a device may never end.
  const auto fifo = tmp.path() / "fifo.yaml";
  // Mode 0600 makes the FIFO openable by the test user, so the error can only come from the
  // file-type check.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    std::string want;  // "" for success
  } cases[] = {
      {(tmp.path() / "a-directory").string(),
       "reading config: read " + (tmp.path() / "a-directory").string() + ": is a directory"},
      {over_limit.string(), "reading config: read " + over_limit.string() + ": file is larger than 1 MiB"},
      {"/dev/zero", "reading config: open /dev/zero: not a regular file"},
      {fifo.string(), "reading config: open " + fifo.string() + ": not a regular file"},
      {at_limit.string(), ""},
  };
  for (const auto& c : cases) {
    auto got = LoadFileConfig(c.path);
    if (c.want.empty()) {
      ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error().Message();
      // The at-limit file holds only comments, so it parses to exactly the defaults.
      EXPECT_EQ(*got, DefaultFileConfig());
    } else {
      ASSERT_FALSE(got.has_value()) << c.path;
      EXPECT_EQ(got.error().Message(), c.want);
    }
  }
}

// A file the search finds but cannot open is an error, not passed over like a missing one. The
// search and the explicit path give the same message naming the file.
TEST(LoadFileConfig, PermissionDenied) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root, which permission bits do not stop; "
                    "FilesThatCannotBeRead covers an unreadable path with a directory";
  }
  Home home({{"config.yaml", Listen("1")}});
  auto path = home.config_dir / "config.yaml";
  ::chmod(path.c_str(), 0);
  // An empty string exercises the directory search, and the full path exercises the explicit
  // route.
  for (const std::string& arg : {std::string(), path.string()}) {
    auto got = LoadFileConfig(arg);
    ASSERT_FALSE(got.has_value()) << arg;
    EXPECT_EQ(got.error().Message(), "reading config: open " + path.string() + ": permission denied");
  }
}

TEST(LoadFileConfig, SyntaxAndTypeErrorsKeepTheirContext) {
  Home home({{"config.toml", "[capture]\nlisten = \":1\"\n"}, {"config.yaml", Listen("1")}});
  // config.toml is found first and read as YAML, which it is not.
  auto got = LoadFileConfig("");
  ASSERT_FALSE(got.has_value());
  // A YAML syntax error is reported as "reading config: yaml: …", unlike a type error, which is
  // reported as "parsing config: …" below.
  EXPECT_TRUE(got.error().Message().starts_with("reading config: yaml: ")) << got.error().Message();

  // Written at the root of the temporary directory, outside the searched directory, so it is
  // reached only through the explicit path.
  auto typed = home.tmp.Write("typed.yaml", "buffer:\n  max_packets: many\n");
  got = LoadFileConfig(typed.string());
  ASSERT_FALSE(got.has_value());
  // The column is 1-based: the line "  max_packets: many" has two spaces, 12 characters of key and
  // colon, and a space, so "many" starts at column 16. Nested keys are joined with "::".
  EXPECT_EQ(got.error().Message(),
            "parsing config: buffer::max_packets (line 2, column 16): expected an integer, got a string");
}

}  // namespace
}  // namespace vexlon::config
