// Input meant to hurt: deep nesting, alias expansion, binary garbage and
// mutated files. Every outcome is a FileConfig or one of the two errors.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/file_config.hpp"
#include "config/preset.hpp"

namespace vexlon::config {
namespace {

bool IsConfigError(const std::string& message) {
  return message.starts_with("reading config: ") || message.starts_with("parsing config: ");
}

TEST(HostileInput, DeepNestingIsRefusedNotRecursedInto) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"flow sequences", std::string(100000, '[') + std::string(100000, ']')},
      {"flow mappings",
       [] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += "{a: ";
         return s + "1" + std::string(50000, '}');
       }()},
      {"block mappings",
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += std::string(static_cast<size_t>(i), ' ') + "k:\n";
         return s;
       }()},
      {"block sequences",
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += std::string(static_cast<size_t>(i) * 2, ' ') + "-\n";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    auto got = ParseFileConfig(c.text);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().Message().starts_with("reading config: yaml: ")) << got.error().Message();
    auto presets = ParsePresetsFile(c.text);
    EXPECT_FALSE(presets.has_value()) << c.name;
  }
}

TEST(HostileInput, AliasesCannotMultiplyText) {
  // 100 KB named 1000 times would be 100 MB of dictionary paths.
  std::string text = "long: &a " + std::string(100000, 'x') + "\ndictionaries: [";
  for (int i = 0; i < 1000; ++i) text += i ? ", *a" : "*a";
  text += "]\n";
  auto got = ParseFileConfig(text);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Message().starts_with("parsing config: dictionaries[")) << got.error().Message();
  EXPECT_NE(got.error().Message().find("more text than a settings file may hold"), std::string::npos);

  // The same with presets, whose values are mappings of aliases.
  std::string presets = "x: &a " + std::string(100000, 'y') + "\npresets:\n";
  for (int i = 0; i < 1000; ++i) presets += "  p" + std::to_string(i) + ": {name: *a, filter: *a}\n";
  EXPECT_FALSE(ParseFileConfig(presets).has_value());
  EXPECT_FALSE(ParsePresetsFile(presets).has_value());

  // A few aliases stay well within the budget.
  auto small = ParseFileConfig("d: &d x.dict\ndictionaries: [*d, *d, *d]\n");
  ASSERT_TRUE(small.has_value()) << small.error().Message();
  EXPECT_EQ(small->Dictionaries.size(), 3u);
}

TEST(HostileInput, AnAliasInsideItsOwnAnchor) {
  // Decoding walks only the known settings, so a node that contains itself is
  // read once, never followed round and round.
  struct Case {
    std::string text, want;  // want "" for success
  } cases[] = {
      {"capture: &c {listen: *c}\n",
       "parsing config: capture::listen (line 1, column 10): expected a string, got a mapping"},
      {"dictionaries: &d [*d]\n",
       "parsing config: dictionaries[0] (line 1, column 15): expected a string, got a sequence"},
      {"presets: &p {a: *p}\n", ""},
      {"&r {capture: *r}\n", ""},
  };
  for (const auto& c : cases) {
    auto got = ParseFileConfig(c.text);
    EXPECT_EQ(got ? std::string() : got.error().Message(), c.want) << c.text;
  }
}

TEST(HostileInput, BinaryGarbage) {
  struct Case {
    std::string text, want;  // want "" for success
  } cases[] = {
      {std::string("\0\0\0\0", 4), "reading config: yaml: line 1, column 3: unknown escape character"},
      {std::string("\xff\xfe\x00\x01garbage", 11),
       "reading config: yaml: the document (line 1, column 1): expected a mapping, got a string"},
      {"\x89PNG\r\n\x1a\n", "reading config: yaml: the document (line 1, column 1): expected a mapping, got a string"},
      {std::string("capture:\n  listen: \0\n", 21), "reading config: yaml: line 3, column 1: unknown escape character"},
      {"\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf",
       "reading config: yaml: the document (line 1, column 1): expected a mapping, got a string"},
      {std::string("\xfe\xff\x00"
                   "a\x00:\x00 \x00"
                   "1",
                   9),
       ""},  // "a: 1" in UTF-16
      {"\t\t\t:\n:\n- - - ? ? ?", "reading config: yaml: line 1, column 4: illegal map value"},
  };
  for (const auto& c : cases) {
    auto got = ParseFileConfig(c.text);
    EXPECT_EQ(got ? std::string() : got.error().Message(), c.want);
    auto presets = ParsePresetsFile(c.text);
    EXPECT_EQ(presets.has_value(), c.want.empty());
  }
}

// Random mutations of a file that uses every section: whatever they produce,
// the result is a decoded FileConfig or one of the two errors.
TEST(HostileInput, MutatedFilesNeverEscapeTheErrorContract) {
  const std::string seed_text =
      "capture:\n  listen: ':1813'\n  detail_file: \"/var/log/d\"\nsecrets:\n  default: s3\n  overrides:\n"
      "    10.0.0.1: 'x'\ndictionaries: [a.dict, b.dict]\nbuffer: {max_packets: 10, persist: true}\n"
      "display:\n  columns: time,code\n  colour: 'false'\npresets:\n  r: &r {name: R, filter: 'a == \"b\"'}\n"
      "  s: *r\n";
  const std::string alphabet = "{}[]:,-?&*!|>'\"#%@` \n\t\\0aZ~.";
  std::mt19937 rng(20240611);
  int errors = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed_text;
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % (text.size() + 1);
      switch (rng() % 3) {
        case 0:
          text.insert(at, 1, alphabet[rng() % alphabet.size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(rng() % 256);
          break;
      }
    }
    auto got = ParseFileConfig(text);
    if (!got) {
      ++errors;
      ASSERT_TRUE(IsConfigError(got.error().Message())) << got.error().Message() << "\n" << text;
    }
    (void)ParsePresetsFile(text);
  }
  EXPECT_GT(errors, 0);  // the mutations did reach the error paths
}

}  // namespace
}  // namespace vexlon::config
