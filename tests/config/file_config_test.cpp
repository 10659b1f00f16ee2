// Decoding the configuration file's text: keys, defaults, lenient types and
// the two kinds of failure.
#include "config/file_config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexlon::config {
namespace {

using Edit = std::function<void(FileConfig&)>;

// Each case lists only its changes from DefaultFileConfig, so any setting the text leaves out is
// checked to keep its default. The whole structs are then compared with ==, which also catches a
// field set by accident.
TEST(ParseFileConfig, DecodesSettings) {
  struct Case {
    const char* name;
    std::string text;
    Edit want;  // applied to the defaults
  } cases[] = {
      {"empty text", "", [](FileConfig&) {}},
      {"comments only", "# nothing set\n", [](FileConfig&) {}},
      {"explicit null document", "~\n", [](FileConfig&) {}},
      {"every key",
       "capture:\n"
       "  interface: eth0\n"
       "  detail_file: /var/log/radius/detail\n"
       "  listen: ':1813'\n"
       "secrets:\n"
       "  default: testing123\n"
       "  overrides:\n"
       "    10.0.0.1: nas-one\n"
       "dictionaries: [a.dict, b.dict]\n"
       "buffer:\n"
       "  max_packets: 500\n"
       "  persist: true\n"
       "  persist_path: /var/lib/vexlon\n"
       "  retention: 24h\n"
       "display:\n"
       "  columns: [time, code, user]\n"
       "  timestamp_format: '15:04:05'\n"
       "  colour: false\n"
       "  utf8_borders: false\n"
       "presets:\n"
       "  rejects:\n"
       "    name: Rejects\n"
       "    filter: packet.type == Access-Reject\n"
       "    description: only rejects\n",
       [](FileConfig& f) {
         // Brace assignment follows the structs' field order, here interface, detail file and
         // listen address, so reordering those fields changes what these lines mean.
         f.Capture = {"eth0", "/var/log/radius/detail", ":1813"};
         f.Secrets.Default = "testing123";
         f.Secrets.Overrides = {{"10.0.0.1", "nas-one"}};
         f.Dictionaries = {"a.dict", "b.dict"};
         // The text sets no max_bytes, so kDefaultBufferBytes is written back in. Retention stays
         // the string "24h" and is not turned into a duration here.
         f.Buffer = {500, true, "/var/lib/vexlon", "24h", kDefaultBufferBytes};
         // Assigning a whole struct replaces every field, so Mouse, which the text never sets,
         // must be given its default true explicitly.
         f.Display = {{"time", "code", "user"}, "15:04:05", false, false, /*Mouse=*/true};
         f.Presets = {{"rejects", {"Rejects", "packet.type == Access-Reject", "only rejects"}}};
       }},
      {"keys in any case, stored lower-cased",
       "CAPTURE:\n  Listen: ':1'\nSecrets:\n  OverRides:\n    NAS-East: a\n    FE80::1: b\n"
       "Presets:\n  MyVPN:\n    NAME: VPN\n    Filter: x\n",
       [](FileConfig& f) {
         f.Capture.ListenAddr = ":1";
         // Override and preset keys are folded like section keys, so "NAS-East" is stored as
         // "nas-east". Values keep their case: the preset's name stays "VPN", and its missing
         // description is "".
         f.Secrets.Overrides = {{"nas-east", "a"}, {"fe80::1", "b"}};
         f.Presets = {{"myvpn", {"VPN", "x", ""}}};
       }},
      {"a dot inside a key is part of the key",
       "secrets:\n  overrides:\n    192.168.1.10: s1\n    nas.example.com: s2\n"
       "presets:\n  v1.2: {name: n, filter: f}\n",
       [](FileConfig& f) {
         // Keys are split only by YAML structure, never at dots, so an IP address, a host name or
         // "v1.2" stays one key rather than becoming a nested path.
         f.Secrets.Overrides = {{"192.168.1.10", "s1"}, {"nas.example.com", "s2"}};
         f.Presets = {{"v1.2", {"n", "f", ""}}};
       }},
      {"absent and null values keep the defaults",
       "capture:\nbuffer:\n  max_packets: ~\ndisplay:\n  colour:\n  timestamp_format: null\n", [](FileConfig&) {}},
      {"null map values are absent", "secrets:\n  overrides:\n    10.0.0.1:\n    10.0.0.2: x\npresets:\n  gone:\n",
       [](FileConfig& f) {
         // A null override is dropped rather than stored as an empty secret. In the same way the
         // null preset "gone" leaves Presets empty.
         f.Secrets.Overrides = {{"10.0.0.2", "x"}};
       }},
      {"unknown keys are ignored", "foo: [1, {2: 3}]\ncapture:\n  bogus: {x: y}\n  listen: ':2'\n",
       [](FileConfig& f) { f.Capture.ListenAddr = ":2"; }},
      {"strings fill booleans", "buffer: {persist: 'true'}\ndisplay: {colour: 'false', utf8_borders: '0'}\n",
       [](FileConfig& f) {
         // Quoted 'true', 'false' and '0' are accepted for booleans. A word such as yes is refused
         // (see the Failures test).
         f.Buffer.Persist = true;
         f.Display.Colour = false;
         f.Display.UTF8Borders = false;
       }},
      {"the interface's look",
       "display:\n  columns: [time, User-Name, LATENCY]\n  mouse: false\n"
       "  timestamp_format: '2006-01-02 15:04:05'\n",
       [](FileConfig& f) {
         f.Display.Columns = {"time", "User-Name", "LATENCY"};
         f.Display.Mouse = false;
         f.Display.TimestampFormat = "2006-01-02 15:04:05";
       }},
      {"'1', 'T' and '' as booleans", "buffer: {persist: '1'}\ndisplay: {colour: '', utf8_borders: T}\n",
       [](FileConfig& f) {
         // '1' and the unquoted T are read as true, and an empty string as false.
         f.Buffer.Persist = true;
         f.Display.Colour = false;
         f.Display.UTF8Borders = true;
       }},
      {"numbers fill booleans", "buffer: {persist: 1}\ndisplay: {colour: 0, utf8_borders: 2.5}\n",
       [](FileConfig& f) {
         // Integer 1 is true and 0 is false. For utf8_borders the expected value stays at its
         // default true, so 2.5 must come out true as well.
         f.Buffer.Persist = true;
         f.Display.Colour = false;
       }},
      {"numbers fill strings, as written",
       "capture: {listen: 1813, interface: 0x10}\nsecrets: {default: 123456, overrides: {10.0.0.1: 3.50}}\n"
       "buffer: {retention: 24}\n",
       [](FileConfig& f) {
         // A number keeps the text it was written with, not a reformatted value: 0x10 stays "0x10"
         // rather than "16", and 3.50 keeps its trailing zero.
         f.Capture.ListenAddr = "1813";
         f.Capture.Interface = "0x10";
         f.Secrets.Default = "123456";
         f.Secrets.Overrides = {{"10.0.0.1", "3.50"}};
         f.Buffer.Retention = "24";
       }},
      {"booleans fill strings, as written", "capture: {interface: true}\n",
       [](FileConfig& f) { f.Capture.Interface = "true"; }},
      {"a comma string fills a list", "dictionaries: a.dict,b.dict,c.dict\ndisplay: {columns: 'time, code'}\n",
       [](FileConfig& f) {
         // The comma split does not trim, so 'time, code' yields " code" with its leading space.
         f.Dictionaries = {"a.dict", "b.dict", "c.dict"};
         f.Display.Columns = {"time", " code"};
       }},
      {"a single string is a list of one", "dictionaries: /usr/share/freeradius/dictionary.rfc2865\n",
       [](FileConfig& f) { f.Dictionaries = {"/usr/share/freeradius/dictionary.rfc2865"}; }},
      {"an empty string is an empty list", "dictionaries: ''\n", [](FileConfig&) {}},
      {"a number is a list of one", "display: {columns: 42}\n", [](FileConfig& f) { f.Display.Columns = {"42"}; }},
      {"list items of any scalar kind", "dictionaries: [a, 2, true, ~]\n",
       [](FileConfig& f) {
         // A null list item becomes an empty string and keeps its place, unlike a null map value,
         // which is dropped.
         f.Dictionaries = {"a", "2", "true", ""};
       }},
      {"integers from strings, fractions and booleans", "buffer: {max_packets: '0x10'}\n",
       [](FileConfig& f) { f.Buffer.MaxPackets = 16; }},
      {"fraction dropped", "buffer: {max_packets: 10.9}\n", [](FileConfig& f) { f.Buffer.MaxPackets = 10; }},
      {"negative and signed", "buffer: {max_packets: -5}\n", [](FileConfig& f) { f.Buffer.MaxPackets = -5; }},
      {"max_packets from a boolean", "buffer: {max_packets: true}\n", [](FileConfig& f) { f.Buffer.MaxPackets = 1; }},
      {"the store's budget", "buffer: {max_bytes: 268435456}\n", [](FileConfig& f) { f.Buffer.MaxBytes = 268435456; }},
      {"largest integer", "buffer: {max_packets: 9223372036854775807}\n",
       [](FileConfig& f) { f.Buffer.MaxPackets = 9223372036854775807; }},
      {"quoted and block scalars are strings",
       "capture: {interface: 'null', listen: \"~\"}\nsecrets:\n  default: |\n    multi\n    line\n",
       [](FileConfig& f) {
         // Quoting stops 'null' and "~" from being read as nulls. The literal block keeps its line
         // breaks, including the final one.
         f.Capture.Interface = "null";
         f.Capture.ListenAddr = "~";
         f.Secrets.Default = "multi\nline\n";
       }},
      {"anchors and aliases", "base: &b {listen: ':3'}\ncapture: *b\ndictionaries: [&d x.dict, *d]\n",
       [](FileConfig& f) {
         // An alias given as a section decodes as the anchored mapping, and the unknown "base" key
         // is ignored. An aliased list item is copied in, which gives two entries.
         f.Capture.ListenAddr = ":3";
         f.Dictionaries = {"x.dict", "x.dict"};
       }},
      {"flow style and a byte-order mark", "\xef\xbb\xbf{capture: {listen: ':4'}}",
       [](FileConfig& f) { f.Capture.ListenAddr = ":4"; }},
      {"only the first document", "capture: {listen: ':5'}\n---\ncapture: {listen: ':6'}\n",
       [](FileConfig& f) { f.Capture.ListenAddr = ":5"; }},
      {"JSON is YAML", R"({"capture": {"listen": ":7"}, "dictionaries": ["j.dict"]})",
       [](FileConfig& f) {
         // JSON flow syntax is valid YAML, so the same parser reads it without a separate path.
         f.Capture.ListenAddr = ":7";
         f.Dictionaries = {"j.dict"};
       }},
  };
  // ASSERT ends the whole test at the first case that fails to parse, because *got and the
  // comparison would be meaningless for it. EXPECT_EQ lets the remaining cases run.
  for (const auto& c : cases) {
    auto got = ParseFileConfig(c.text);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Message();
    // Fresh defaults are made for each case, so one case's edits cannot leak into the next.
    FileConfig want = DefaultFileConfig();
    c.want(want);
    EXPECT_EQ(*got, want) << c.name;
  }
}

TEST(ParseFileConfig, Defaults) {
  FileConfig d = DefaultFileConfig();
  // By default at most 1,000,000 packets and 1 << 30 = 1,073,741,824 bytes are kept.
  EXPECT_EQ(d.Buffer.MaxPackets, 1000000);
  EXPECT_EQ(d.Buffer.MaxBytes, int64_t{1} << 30);
  EXPECT_TRUE(d.Display.Colour);
  EXPECT_TRUE(d.Display.UTF8Borders);
  EXPECT_TRUE(d.Display.Mouse);
  EXPECT_EQ(d.Display.TimestampFormat, "15:04:05.000");
  EXPECT_FALSE(d.Buffer.Persist);
  // Equal to a value-initialised CaptureConfig, so by default no interface, detail file or listen
  // address is chosen.
  EXPECT_TRUE(d.Capture == CaptureConfig{});
  EXPECT_TRUE(d.Dictionaries.empty());
  EXPECT_TRUE(d.Presets.empty());
  // The "no configuration directory" value has not even these.
  FileConfig none{};
  // Zero, false and empty here show that these fields' defaults come only from DefaultFileConfig,
  // not from member initialisers.
  EXPECT_EQ(none.Buffer.MaxPackets, 0);
  EXPECT_FALSE(none.Display.Colour);
  EXPECT_FALSE(none.Display.UTF8Borders);
  EXPECT_EQ(none.Display.TimestampFormat, "");
}

// The whole message is compared. "reading config: yaml:" covers text that is not valid YAML, a
// document that is not a mapping and repeated top-level keys. "parsing config:" covers a setting
// with the wrong kind or value, named by a path joined with "::" and list indices in brackets,
// with a 1-based line and column where a node exists.
TEST(ParseFileConfig, Failures) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the whole message
  } cases[] = {
      {"unclosed flow sequence", "capture:\n  listen: [':1'\n",
       "reading config: yaml: line 3, column 1: end of sequence flow not found"},
      {"bad indentation", "capture:\n  listen: a\n bogus: b\n",
       "reading config: yaml: line 3, column 2: end of map not found"},
      {"a scalar document", "just words\n",
       "reading config: yaml: the document (line 1, column 1): expected a mapping, got a string"},
      {"a sequence document", "- capture\n- listen\n",
       "reading config: yaml: the document (line 1, column 1): expected a mapping, got a sequence"},
      {"a repeated top-level key", "capture: {}\nCapture: {}\n",
       "reading config: yaml: capture (line 2, column 1): the key occurs more than once (keys are not "
       "case-sensitive)"},
      {"a section that is not a mapping", "capture: eth0\n",
       "parsing config: capture (line 1, column 10): expected a mapping, got a string"},
      {"a string setting given a list", "capture:\n  listen: [':1']\n",
       "parsing config: capture::listen (line 2, column 11): expected a string, got a sequence"},
      {"a boolean given a word", "display:\n  colour: yes\n",
       "parsing config: display::colour (line 2, column 11): expected a boolean (true, false, 1 or 0), got a string"},
      {"a boolean given a mapping", "buffer: {persist: {a: 1}}\n",
       "parsing config: buffer::persist (line 1, column 19): expected a boolean (true, false, 1 or 0), got a "
       "mapping"},
      {"a negative label bound", "metrics:\n  max_label_values: -1\n",
       "parsing config: metrics::max_label_values: must not be negative"},
      {"an integer given a word", "buffer:\n  max_packets: lots\n",
       "parsing config: buffer::max_packets (line 2, column 16): expected an integer, got a string"},
      {"an integer too large", "buffer:\n  max_packets: 9223372036854775808\n",
       "parsing config: buffer::max_packets (line 2, column 16): the number does not fit in a 64-bit integer"},
      {"an integer from infinity", "buffer:\n  max_packets: .inf\n",
       "parsing config: buffer::max_packets (line 2, column 16): the number does not fit in a 64-bit integer"},
      {"a list given a mapping", "dictionaries: {a: b}\n",
       "parsing config: dictionaries (line 1, column 15): expected a list of strings, got a mapping"},
      {"a list item that is a list", "dictionaries:\n  - a.dict\n  - [b.dict]\n",
       "parsing config: dictionaries[1] (line 3, column 5): expected a string, got a sequence"},
      {"overrides given a list", "secrets:\n  overrides: [a]\n",
       "parsing config: secrets::overrides (line 2, column 14): expected a mapping, got a sequence"},
      {"an override that is a list", "secrets:\n  overrides:\n    10.0.0.1: [a]\n",
       "parsing config: secrets::overrides::10.0.0.1 (line 3, column 15): expected a string, got a sequence"},
      {"a preset that is a string", "presets:\n  quick: packet.type == Access-Reject\n",
       "parsing config: presets::quick (line 2, column 10): expected a mapping, got a string"},
      {"a preset field that is a list", "presets:\n  Quick:\n    Name: [a]\n",
       "parsing config: presets::quick::name (line 3, column 11): expected a string, got a sequence"},
      {"a repeated key in a section", "capture:\n  listen: a\n  LISTEN: b\n",
       "parsing config: capture::listen (line 3, column 3): the key occurs more than once (keys are not "
       "case-sensitive)"},
      {"preset keys equal but for case", "presets:\n  VPN: {name: a}\n  vpn: {name: b}\n",
       "parsing config: presets::vpn (line 3, column 3): the key occurs more than once (keys are not "
       "case-sensitive)"},
      {"a key that is a sequence", "capture:\n  ? [a, b]\n  : x\n",
       "parsing config: capture (line 2, column 5): expected a string as key, got a sequence"},
      {"control characters in a key are shown escaped", "secrets:\n  overrides:\n    \"\\e[31m\": [x]\n",
       "parsing config: secrets::overrides::\\x1b[31m (line 3, column 15): expected a string, got a sequence"},
  };
  // ASSERT_FALSE stops before got.error() is read, since a case that parsed after all has no error
  // to inspect.
  for (const auto& c : cases) {
    auto got = ParseFileConfig(c.text);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().Message(), c.want) << c.name;
  }
}

// The secret must not reach a message, whatever goes wrong around it.
TEST(ParseFileConfig, ErrorsNeverQuoteValues) {
  // Only the first three characters are searched for in the message, so even a partial quote of
  // the secret is caught.
  const std::string secret = "Zq7SecretValue";
  // The secret sits where a message might quote it, in each kind of failure: scanner errors (bad
  // escape, invalid code point, tab, directive), repeated keys, wrong kinds, a bad boolean and
  // integer, a non-mapping document and an undefined alias.
  const std::string cases[] = {
      "secrets:\n  default: [" + secret + "]\n",
      "secrets:\n  default: {" + secret + ": 1}\n",
      "secrets:\n  overrides:\n    10.0.0.1: {k: " + secret + "}\n",
      "secrets:\n  default: \"" + secret + "\\q\"\n",          // unknown escape
      "secrets:\n  default: \"" + secret + "\\UFFFFFFFF\"\n",  // invalid code point
      "secrets:\n  default: " + secret + "\n\tbad: tab\n",
      "secrets:\n  default: " + secret + "\n  default: " + secret + "\n",
      "display:\n  colour: " + secret + "\n",
      "buffer:\n  max_packets: " + secret + "\n",
      secret + "\n",
      "- " + secret + "\n",
      "%YAML " + secret + "\n---\na: 1\n",
      "&" + secret + " [*" + secret + "x]\n",
  };
  for (const auto& text : cases) {
    auto got = ParseFileConfig(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().Message().find("Zq7"), std::string::npos) << got.error().Message();
    // Every failure must still carry one of the two prefixes, so callers can rely on that form
    // even for these inputs.
    EXPECT_TRUE(got.error().Message().starts_with("reading config: ") ||
                got.error().Message().starts_with("parsing config: "))
        << got.error().Message();
  }
}

}  // namespace
}  // namespace vexlon::config
