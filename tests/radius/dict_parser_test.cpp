// The dictionary-file reader: keywords, numbers, flags, vendor blocks, includes,
// line handling and the exact error texts.
#include "radius/dict_parser.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "radius/dictionary.hpp"
#include "support/test_support.hpp"

namespace vexlon::radius {
namespace {

using vexlon::testing::TempDir;

// Exercises the dictionary reader through two entry points. ParseText feeds a string to
// Dictionary::ParseReader, whose errors are prefixed "<reader>:N:". ParseFile reads a path, and
// its errors carry that path instead. Each test builds a fresh Dictionary, loads text, then checks
// the result through the lookup methods and IndexSizes: a skipped line shows as an empty index,
// and a failing line shows as the exact returned message. Loading stops at the first error but
// keeps every definition read before it. The $INCLUDE tests write files into a TempDir so that
// paths, cycles and nested error chains can be checked end to end.
util::Status ParseText(Dictionary& dict, const std::string& text) {
  std::istringstream in(text);
  return dict.ParseReader(in);
}

// Maps success to the fixed text "<no error>" so an unexpected success shows as a readable
// mismatch in EXPECT_EQ, instead of reading error() from a result that holds none.
std::string ErrorOf(const util::Status& st) { return st ? std::string("<no error>") : st.error().Message(); }

// --- numbers ---------------------------------------------------------------

struct NumberCase {
  const char* text;
  // Width passed to ParseDictNumber: 8 bits caps a value at 255 and 32 bits at 4294967295;
  // anything above is reported as out of range rather than as a syntax error.
  int bits;
  int64_t want;  // -1: invalid syntax, -2: out of range
};

TEST(DictNumberTest, PrefixesBasesAndLimits) {
  // A leading 0 on its own selects octal, so "017" is 15 and "08" fails as syntax. The 0x, 0o and
  // 0b prefixes take either letter case but need at least one digit after them. Signs, dots,
  // underscores and trailing letters all fail as syntax, while a well-formed decimal too large
  // even for 64 bits still reports out of range.
  const NumberCase cases[] = {
      {"26", 8, 26},
      {"0x1A", 8, 26},
      {"0X1a", 8, 26},
      {"0o17", 8, 15},
      {"0O17", 8, 15},
      {"017", 8, 15},
      {"0b11010", 8, 26},
      {"0B11010", 8, 26},
      {"0", 8, 0},
      {"00", 8, 0},
      {"255", 8, 255},
      {"0xff", 8, 255},
      {"256", 8, -2},
      {"0x100", 8, -2},
      {"1.2", 8, -1},
      {".2", 8, -1},
      {"", 8, -1},
      {"0x", 8, -1},
      {"0b", 8, -1},
      {"08", 8, -1},
      {"0b102", 8, -1},
      {"-1", 8, -1},
      {"+1", 8, -1},
      {"1_0", 8, -1},
      {"12a", 8, -1},
      {"4294967295", 32, 4294967295},
      {"0xffffffff", 32, 4294967295},
      {"4294967296", 32, -2},
      {"99999999999999999999999", 32, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseDictNumber(c.text, c.bits);
    // A non-negative want is the expected value; each of the two negative codes picks which fixed
    // error message must come back.
    if (c.want >= 0) {
      ASSERT_TRUE(got) << got.error().Message();
      EXPECT_EQ(*got, static_cast<uint32_t>(c.want));
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Message(), c.want == -1 ? "invalid syntax" : "value out of range");
    }
  }
}

// --- keywords, fields and line handling --------------------------------------

TEST(DictParserTest, KeywordsInAnyLetterCaseAndWhiteSpace) {
  // Every line should yield the same standard attribute X with number 1 and type string. Keyword
  // matching folds letter case, and tabs, the marked wide space characters, a trailing carriage
  // return and a trailing comment all split or end fields the same way.
  const char* lines[] = {
      "ATTRIBUTE X 1 string",
      "attribute X 1 string",
      "Attribute X 1 string",
      "aTtRiBuTe X 1 string",
      "ATTR\xc4\xb1"
      "BUTE X 1 string",  // dotless i upper-cases to I
      "  ATTRIBUTE\tX \t 1  string  ",
      "ATTRIBUTE\xc2\xa0X\xc2\xa0"
      "1\xe2\x80\x83string",  // NBSP, em space
      "ATTRIBUTE X 1 string\r",
      "ATTRIBUTE X 1 string # trailing comment",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Dictionary d;
    ASSERT_TRUE(ParseText(d, line));
    // Vendor 0 in LookupAttr addresses the standard, non-vendor attributes.
    const DictAttr* a = d.LookupAttr(0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name, "X");
    EXPECT_EQ(a->DataType, AttrType::String);
  }
}

TEST(DictParserTest, LinesThatDefineNothing) {
  // Each text must parse without error yet leave the attribute, value and vendor indexes empty.
  // Comments, a keyword run into its name, keywords the reader passes over, unknown keywords and
  // stray bytes are all skipped silently rather than failing the load.
  const char* texts[] = {
      "",
      "\n\n\n",
      "# ATTRIBUTE X 1 string",
      "   # indented comment",
      "#ATTRIBUTE X 1 string\n",
      "ATTRIBUTEX 1 string",
      "ATTR\xc4\xb0",
      "BUTE X 1 string",  // dotted capital I is not I
      "ALIAS Foo .Bar",
      "FLAGS internal",
      "PROTOCOL RADIUS 1",
      "END-PROTOCOL RADIUS",
      "BEGIN-TLV Foo",
      "MEMBER Foo uint8",
      "SOMETHING-NEW with arguments",
      "\x01\x02\xff\xfe garbage",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Dictionary d;
    ASSERT_TRUE(ParseText(d, text));
    auto sizes = d.IndexSizes();
    EXPECT_EQ(sizes.attrs_by_key + sizes.attrs_by_name + sizes.values_by_key + sizes.vendors_by_id, 0u);
  }
}

TEST(DictParserTest, CommentsAndBlankLinesStillCountForLineNumbers) {
  Dictionary d;
  auto st = ParseText(d,
                      "# header\n"
                      "\n"
                      "ATTRIBUTE A 1 string # trailing\n"
                      "   \t \n"
                      "# more\r\n"
                      "VALUE A B\n");
  EXPECT_EQ(ErrorOf(st), "<reader>:6: VALUE requires attr-name, value-name, number");
  EXPECT_NE(d.LookupAttr(0, 1), nullptr);
}

TEST(DictParserTest, LastLineNeedsNoLineFeedAndCarriageReturnsAreDropped) {
  Dictionary d;
  // The carriage returns before each line feed are stripped so "1" and "2" parse as numbers, and
  // the final VALUE line without a line feed is still read.
  ASSERT_TRUE(ParseText(d, "ATTRIBUTE A 1 uint32\r\nVALUE A Start 1\r\nVALUE A Stop 2"));
  ASSERT_NE(d.LookupValue("A", 1), nullptr);
  EXPECT_EQ(d.LookupValue("A", 1)->ValueName, "Start");
  ASSERT_NE(d.LookupValue("A", 2), nullptr);
  EXPECT_EQ(d.LookupValue("A", 2)->ValueName, "Stop");
}

TEST(DictParserTest, LineLengthLimit) {
  // fits_comment holds kMaxDictLineBytes-1 bytes, so with its line feed the line sits exactly at
  // the limit; long_comment below adds one byte and goes over by one.
  const std::string fits_comment = "#" + std::string(kMaxDictLineBytes - 2, 'x');  // plus LF: 65536
  {
    Dictionary d;
    EXPECT_TRUE(ParseText(d, fits_comment + "\nATTRIBUTE A 1 string\n"));
    EXPECT_NE(d.LookupAttr(0, 1), nullptr);
  }
  {
    // The same line at the very end, without a line feed, also fits.
    Dictionary d;
    EXPECT_TRUE(ParseText(d, "ATTRIBUTE A 1 string\n" + fits_comment));
  }
  const std::string long_comment = fits_comment + "x";
  const std::string want = "<reader>:2: line too long (a line may hold at most 65536 bytes with its line feed)";
  const std::string texts[] = {
      "ATTRIBUTE A 1 string\n" + long_comment + "\nATTRIBUTE B 2 string\n",
      "ATTRIBUTE A 1 string\n" + long_comment,  // last line, no line feed
  };
  for (const std::string& text : texts) {
    Dictionary d;
    EXPECT_EQ(ErrorOf(ParseText(d, text)), want);
    EXPECT_NE(d.LookupAttr(0, 1), nullptr);
    EXPECT_EQ(d.LookupAttr(0, 2), nullptr);
  }
  {
    // A huge line far beyond the limit is refused without being held.
    Dictionary d;
    auto st = ParseText(d, std::string(10 * kMaxDictLineBytes, 'A'));
    EXPECT_EQ(ErrorOf(st), "<reader>:1: line too long (a line may hold at most 65536 bytes with its line feed)");
  }
}

// --- ATTRIBUTE -------------------------------------------------------------

TEST(DictParserTest, AttributeNumbers) {
  struct Case {
    const char* number;
    int want;  // -1: line skipped
  } cases[] = {
      {"26", 26},   {"0x1A", 26}, {"0x1a", 26}, {"032", 26}, {"0o32", 26}, {"0b11010", 26}, {"0", 0},
      {"255", 255}, {"256", -1},  {"1.2", -1},  {".2", -1},  {"-1", -1},   {"abc", -1},     {"0x", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Dictionary d;
    // An out-of-range or malformed ATTRIBUTE number does not fail the load: ParseText still
    // succeeds and the line is left out of both indexes, unlike bad VALUE and VENDOR numbers,
    // which return errors.
    ASSERT_TRUE(ParseText(d, std::string("ATTRIBUTE Attr-X ") + c.number + " string"));
    const DictAttr* by_name = d.LookupAttrByName("Attr-X");
    if (c.want < 0) {
      EXPECT_EQ(by_name, nullptr);
      EXPECT_EQ(d.IndexSizes().attrs_by_key, 0u);
    } else {
      ASSERT_NE(by_name, nullptr);
      EXPECT_EQ(by_name->Type, c.want);
      // The key lookup must return the very record pointer the name index gave, so both indexes
      // point at one entry.
      EXPECT_EQ(d.LookupAttr(0, static_cast<uint8_t>(c.want)), by_name);
    }
  }
}

// Inside a vendor block a number may fill the vendor's type field, and no more.
TEST(DictParserTest, VendorAttributeNumbersFollowTheTypeWidth) {
  struct Case {
    const char* format;
    const char* number;
    int64_t want;  // -1: line skipped
  } cases[] = {
      {"", "255", 255},
      {"", "256", -1},
      {"format=1,0", "0x100", -1},
      {"format=2,1", "0xFFFF", 0xffff},
      {"format=2,1", "0x10000", -1},
      {"format=4,0", "0x9823", 0x9823},
      {"format=4,0", "0xFFFFFFFF", 0xffffffff},
      {"format=4,0", "0x100000000", -1},
      {"format=3,1", "256", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.number);
    Dictionary d;
    // The VENDOR line's format= field sets how wide the vendor's type field is. With no format the
    // width is one byte, so 255 fits and 256 is dropped; format=2 allows up to 0xFFFF and format=4
    // up to 0xFFFFFFFF. A width of 3 still refuses 256 in this table.
    ASSERT_TRUE(ParseText(d, std::string("VENDOR Acme 99 ") + c.format + "\nBEGIN-VENDOR Acme\nATTRIBUTE X " +
                                 c.number + " string\nEND-VENDOR Acme\n"));
    const DictAttr* by_name = d.LookupAttrByName("Acme-X");
    if (c.want < 0) {
      EXPECT_EQ(by_name, nullptr);
    } else {
      ASSERT_NE(by_name, nullptr);
      EXPECT_EQ(by_name->Type, static_cast<uint32_t>(c.want));
      // A vendor-block attribute is keyed by vendor number 99 plus its own number, and named with
      // the vendor prefix.
      EXPECT_EQ(d.LookupAttr(99, static_cast<uint32_t>(c.want)), by_name);
    }
  }
}

TEST(DictParserTest, AttributeTypeWords) {
  struct Case {
    const char* word;
    AttrType want;
  } cases[] = {
      {"string", AttrType::String},     {"text", AttrType::Text},        {"octets", AttrType::Octets},
      {"octets[16]", AttrType::Octets}, {"string[8]", AttrType::String}, {"uint32", AttrType::Uint32},
      {"integer", AttrType::Integer},   {"ipaddr", AttrType::IPAddr},    {"ipv4addr", AttrType::IPv4Addr},
      {"ipv6addr", AttrType::IPv6Addr}, {"date", AttrType::Date},        {"uint8", AttrType::Byte},
      {"byte", AttrType::Byte},         {"uint16", AttrType::Short},     {"int32", AttrType::Signed},
      {"uint64", AttrType::Integer64},  {"tlv", AttrType::TLV},          {"vsa", AttrType::VSA},
      {"UINT32", AttrType::Octets},     {"struct", AttrType::Octets},    {"time_delta", AttrType::Octets},
      {"[4]", AttrType::Octets},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Dictionary d;
    ASSERT_TRUE(ParseText(d, std::string("ATTRIBUTE A 7 ") + c.word));
    ASSERT_NE(d.LookupAttr(0, 7), nullptr);
    EXPECT_EQ(d.LookupAttr(0, 7)->DataType, c.want);
  }
}

TEST(DictParserTest, AttributeFlagsOneFieldEach) {
  struct Case {
    const char* flags;
    // want lists AttrFlags in the field order Encrypt, HasTag, Concat, Array, Virtual, matching
    // the five comparisons below.
    AttrFlags want;
  } cases[] = {
      {"", {}},
      {"has_tag", {"", true, false, false, false}},
      {"concat", {"", false, true, false, false}},
      {"array", {"", false, false, true, false}},
      {"virtual", {"", false, false, false, true}},
      {"encrypt=2", {"2", false, false, false, false}},
      {"has_tag encrypt=1 concat array virtual", {"1", true, true, true, true}},
      // A comma-joined list is one field: only a leading encrypt= counts.
      {"has_tag,encrypt=Tunnel-Password", {}},
      {"encrypt=2,has_tag", {"2,has_tag", false, false, false, false}},
      {"HAS_TAG secret internal", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Dictionary d;
    // Flags are whitespace-separated words after the type. Each known word sets one field,
    // encrypt= copies the rest of its word into Encrypt, and unknown or upper-case words are
    // ignored.
    ASSERT_TRUE(ParseText(d, std::string("ATTRIBUTE A 64 uint32 ") + c.flags));
    const DictAttr* a = d.LookupAttr(0, 64);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Flags.Encrypt, c.want.Encrypt);
    EXPECT_EQ(a->Flags.HasTag, c.want.HasTag);
    EXPECT_EQ(a->Flags.Concat, c.want.Concat);
    EXPECT_EQ(a->Flags.Array, c.want.Array);
    EXPECT_EQ(a->Flags.Virtual, c.want.Virtual);
  }
}

// --- error texts -----------------------------------------------------------

TEST(DictParserTest, ErrorTexts) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"ATTRIBUTE A 1", "<reader>:1: ATTRIBUTE requires at least name, number, type"},
      {"ATTRIBUTE", "<reader>:1: ATTRIBUTE requires at least name, number, type"},
      {"VALUE A B", "<reader>:1: VALUE requires attr-name, value-name, number"},
      {"VALUE A B x", "<reader>:1: invalid value number \"x\": invalid syntax"},
      {"VALUE A B 1.5", "<reader>:1: invalid value number \"1.5\": invalid syntax"},
      {"VALUE A B 4294967296", "<reader>:1: invalid value number \"4294967296\": value out of range"},
      {"VENDOR Acme", "<reader>:1: VENDOR requires name and number"},
      {"VENDOR Acme 0xZZ", "<reader>:1: invalid vendor number \"0xZZ\": invalid syntax"},
      {"VENDOR Acme 4294967296", "<reader>:1: invalid vendor number \"4294967296\": value out of range"},
      {"BEGIN-VENDOR", "<reader>:1: BEGIN-VENDOR requires vendor name"},
      {"BEGIN-VENDOR Nobody", "<reader>:1: unknown vendor \"Nobody\""},
      {"VENDOR Acme 99\nBEGIN-VENDOR acme", "<reader>:2: unknown vendor \"acme\""},
      {"BEGIN-VENDOR Bad\x01\"Name", "<reader>:1: unknown vendor \"Bad\\x01\\\"Name\""},
      {"$INCLUDE", "<reader>:1: $INCLUDE requires filename"},
      {"$include", "<reader>:1: $INCLUDE requires filename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Dictionary d;
    EXPECT_EQ(ErrorOf(ParseText(d, c.text)), c.want);
  }
}

TEST(DictParserTest, FirstErrorEndsTheLoadAndKeepsWhatCameBefore) {
  Dictionary d;
  auto st = ParseText(d,
                      "ATTRIBUTE Before 1 string\n"
                      "VALUE Before X 1\n"
                      "VENDOR Acme\n"
                      "ATTRIBUTE After 2 string\n");
  EXPECT_EQ(ErrorOf(st), "<reader>:3: VENDOR requires name and number");
  EXPECT_NE(d.LookupAttrByName("Before"), nullptr);
  EXPECT_NE(d.LookupValue("Before", 1), nullptr);
  EXPECT_EQ(d.LookupAttrByName("After"), nullptr);
  // The line's own message stays reachable under the source prefix.
  ASSERT_NE(st.error().Cause(), nullptr);
  EXPECT_EQ(st.error().Cause()->Message(), "VENDOR requires name and number");
}

TEST(DictParserTest, ErrorNamesTheFileByItsAbsolutePath) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 11; ++i) text += i % 3 == 0 ? "\n" : "# filler\n";
  text += "VALUE Service-Type Login-User\n";
  auto path = dir.Write("bad.dict", text);
  Dictionary d;
  // The message begins with the file's path in place of "<reader>".
  EXPECT_EQ(ErrorOf(d.ParseFile(path.string())), path.string() + ":12: VALUE requires attr-name, value-name, number");
}

TEST(DictParserTest, RelativePathResolvesAgainstWorkingDirectory) {
  TempDir dir;
  dir.Write("sub/rel.dict", "VALUE A B\n");
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  // Moves into the temporary directory so the relative path below resolves there. The old
  // directory is restored before any expectation runs, so a failing check cannot leave later tests
  // in the wrong directory.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Dictionary d;
  auto st = d.ParseFile("./sub/../sub//rel.dict");
  ASSERT_EQ(chdir(old_cwd), 0);
  // The "./", "sub/../" and doubled slash are gone from the reported path, which names
  // dir/sub/rel.dict.
  EXPECT_EQ(ErrorOf(st), (dir.path() / "sub/rel.dict").string() + ":1: VALUE requires attr-name, value-name, number");
}

TEST(DictParserTest, MissingFile) {
  TempDir dir;
  Dictionary d;
  auto missing = (dir.path() / "absent.dict").string();
  auto st = d.ParseFile(missing);
  // A file that cannot be opened fails before any line is read, so the message carries no line
  // number, and Kind() reports NotFound apart from the text.
  EXPECT_EQ(ErrorOf(st), "opening dictionary " + missing + ": no such file or directory");
  EXPECT_EQ(st.error().Kind(), util::ErrorKind::NotFound);
}

// --- VALUE and VENDOR ------------------------------------------------------

TEST(DictParserTest, ValueNumbersAndUnknownAttributes) {
  Dictionary d;
  // 0x10 is read as hex (16), 4294967295 is the largest 32-bit value, and fields after a VALUE
  // number are ignored.
  ASSERT_TRUE(ParseText(d,
                        "ATTRIBUTE Acct-Status-Type 40 uint32\n"
                        "VALUE Acct-Status-Type Start 1\n"
                        "VALUE Acct-Status-Type Hex 0x10\n"
                        "VALUE Acct-Status-Type Max 4294967295\n"
                        "VALUE No-Such-Attr Orphan 5 extra fields\n"));
  EXPECT_EQ(d.LookupValue("Acct-Status-Type", 16)->ValueName, "Hex");
  EXPECT_EQ(d.LookupValue("Acct-Status-Type", 4294967295u)->ValueName, "Max");
  // A value of an attribute nobody defined is still recorded under its name.
  ASSERT_NE(d.LookupValue("No-Such-Attr", 5), nullptr);
  EXPECT_EQ(d.LookupValue("No-Such-Attr", 5)->ValueName, "Orphan");
}

TEST(DictParserTest, VendorFormats) {
  struct Case {
    const char* line;
    int type_len, len_len;
  } cases[] = {
      {"VENDOR Acme 99", 1, 1},
      {"VENDOR Acme 99 format=2,1", 2, 1},
      {"VENDOR Acme 99 format=4", 1, 1},
      {"VENDOR Acme 99 format=1,0,c", 1, 0},
      {"VENDOR Acme 99 format=4,2", 4, 2},
      {"VENDOR Acme 99 format=x,2", 1, 2},
      {"VENDOR Acme 99 format=2,", 2, 1},
      {"VENDOR Acme 99 format=+2,0", 2, 0},
      {"VENDOR Acme 99 format=-1,1", -1, 1},
      {"VENDOR Acme 99 format=+-1,1", 1, 1},
      {"VENDOR Acme 99 Format=2,2", 1, 1},
      {"VENDOR Acme 99 flags=2,2", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Dictionary d;
    ASSERT_TRUE(ParseText(d, c.line));
    const DictVendor* v = d.LookupVendor(99);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Name, "Acme");
    EXPECT_EQ(v->Format.TypeLen, c.type_len);
    EXPECT_EQ(v->Format.LenLen, c.len_len);
    // The name index returns the same record as the id index.
    EXPECT_EQ(d.LookupVendorByName("Acme"), v);
  }
}

TEST(DictParserTest, VendorBlockPrefixesNamesAndKeys) {
  Dictionary d;
  ASSERT_TRUE(ParseText(d,
                        "VENDOR Acme 99\n"
                        "VALUE Rate Early 9\n"  // before its attribute: stays unprefixed
                        "BEGIN-VENDOR Acme extra-args-ignored\n"
                        "VALUE Rate Early 9\n"
                        "ATTRIBUTE Rate 8 string\n"
                        "VALUE Rate Fast 1\n"
                        "VALUE rate Slow 2\n"  // the prefixed lookup ignores letter case
                        "BEGIN Vendor-Specific.Acme.Group\n"
                        "ATTRIBUTE Inside-Begin 9 uint32\n"
                        "END Vendor-Specific.Acme.Group\n"
                        "END-VENDOR Acme\n"
                        "ATTRIBUTE Rate 8 string\n"
                        "VALUE Rate Fast 1\n"));
  // Inside the block, ATTRIBUTE Rate 8 is stored under vendor 99 as "Acme-Rate"; the same line
  // after END-VENDOR makes a separate standard attribute with its own key.
  const DictAttr* vendor_rate = d.LookupAttr(99, 8);
  ASSERT_NE(vendor_rate, nullptr);
  EXPECT_EQ(vendor_rate->Name, "Acme-Rate");
  EXPECT_EQ(vendor_rate->VendorID, 99u);
  EXPECT_EQ(d.LookupAttrByName("acme-rate"), vendor_rate);
  ASSERT_NE(d.LookupValue("Acme-Rate", 1), nullptr);
  EXPECT_EQ(d.LookupValue("Acme-Rate", 1)->ValueName, "Fast");
  // The prefixed name is built from the name as written: found by name, but
  // stored under a spelling the exact-case lookup of Acme-Rate does not match.
  EXPECT_EQ(d.LookupValue("Acme-Rate", 2), nullptr);
  ASSERT_NE(d.LookupValue("Acme-rate", 2), nullptr);
  EXPECT_EQ(d.LookupValueByName("ACME-RATE", "slow")->Value, 2u);
  // Both "VALUE Rate Early 9" lines came before the vendor attribute existed, so neither was
  // prefixed and only the plain name holds 9.
  EXPECT_EQ(d.LookupValue("Acme-Rate", 9), nullptr);
  EXPECT_EQ(d.LookupValue("Rate", 9)->ValueName, "Early");

  // BEGIN ... END opens no scope: the attribute belongs to the vendor block.
  ASSERT_NE(d.LookupAttr(99, 9), nullptr);
  EXPECT_EQ(d.LookupAttr(99, 9)->Name, "Acme-Inside-Begin");

  const DictAttr* std_rate = d.LookupAttr(0, 8);
  ASSERT_NE(std_rate, nullptr);
  EXPECT_EQ(std_rate->Name, "Rate");
  EXPECT_EQ(std_rate->VendorID, 0u);
  EXPECT_EQ(d.LookupValue("Rate", 1)->ValueName, "Fast");
}

TEST(DictParserTest, VendorBlockKeepsTheVendorItOpenedWith) {
  Dictionary d;
  ASSERT_TRUE(ParseText(d,
                        "VENDOR Acme 99\n"
                        "BEGIN-VENDOR Acme\n"
                        "VENDOR Acme 100\n"  // replaces the record, not the open block
                        "ATTRIBUTE X 1 string\n"));
  // The block's attributes use vendor 99, the number the block opened with, while the name index
  // now points at the record with 100.
  ASSERT_NE(d.LookupAttr(99, 1), nullptr);
  EXPECT_EQ(d.LookupAttr(100, 1), nullptr);
  EXPECT_EQ(d.LookupVendorByName("Acme")->ID, 100u);
  // The old record is still reachable by its number.
  EXPECT_EQ(d.LookupVendor(99)->Name, "Acme");
}

// --- dictionary indexes and overwrite rules --------------------------------

TEST(DictionaryTest, LookupLetterCase) {
  Dictionary d;
  ASSERT_TRUE(ParseText(d,
                        "ATTRIBUTE User-Name 1 string\n"
                        "ATTRIBUTE Acct-Status-Type 40 uint32\n"
                        "VALUE Acct-Status-Type Start 1\n"
                        "VENDOR Acme 99\n"));
  // Attribute names match in any letter case, and so do attribute and value names in
  // LookupValueByName. Vendor names, and the attribute name given to LookupValue, match only in
  // the exact case written.
  for (const char* name : {"User-Name", "user-name", "USER-NAME", "uSeR-nAmE"}) {
    EXPECT_EQ(d.LookupAttrByName(name), d.LookupAttr(0, 1)) << name;
  }
  EXPECT_NE(d.LookupVendorByName("Acme"), nullptr);
  EXPECT_EQ(d.LookupVendorByName("acme"), nullptr);
  EXPECT_EQ(d.LookupVendorByName("ACME"), nullptr);
  for (auto [attr, value] :
       {std::pair{"Acct-Status-Type", "Start"}, {"acct-status-type", "start"}, {"ACCT-STATUS-TYPE", "START"}}) {
    const DictValue* v = d.LookupValueByName(attr, value);
    ASSERT_NE(v, nullptr) << attr << " " << value;
    EXPECT_EQ(v->Value, 1u);
  }
  EXPECT_NE(d.LookupValue("Acct-Status-Type", 1), nullptr);
  EXPECT_EQ(d.LookupValue("acct-status-type", 1), nullptr);
}

TEST(DictionaryTest, LaterDefinitionsWinKeyByKey) {
  Dictionary d;
  ASSERT_TRUE(ParseText(d,
                        "ATTRIBUTE Old-Name 1 string\n"
                        "ATTRIBUTE New-Name 1 uint32\n"
                        "ATTRIBUTE Tunnel-Medium-Type 65 uint32\n"
                        "VALUE Tunnel-Medium-Type IP 1\n"
                        "VALUE Tunnel-Medium-Type IPv4 1\n"));
  ASSERT_NE(d.LookupAttr(0, 1), nullptr);
  // Number 1 goes to New-Name in the key index, but Old-Name keeps its own name entry with its
  // original number and type.
  EXPECT_EQ(d.LookupAttr(0, 1)->Name, "New-Name");
  ASSERT_NE(d.LookupAttrByName("old-name"), nullptr);
  EXPECT_EQ(d.LookupAttrByName("old-name")->Type, 1);
  EXPECT_EQ(d.LookupAttrByName("old-name")->DataType, AttrType::String);
  auto names = d.AttrNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"New-Name", "Old-Name", "Tunnel-Medium-Type"}));
  EXPECT_EQ(d.LookupValue("Tunnel-Medium-Type", 1)->ValueName, "IPv4");
  // Both value names still resolve to the number.
  EXPECT_EQ(d.LookupValueByName("Tunnel-Medium-Type", "IP")->Value, 1u);
  EXPECT_EQ(d.LookupValueByName("Tunnel-Medium-Type", "IPv4")->Value, 1u);
  // There are two attribute keys, (0,1) and (0,65), but three names. Tunnel-Medium-Type 1 gives
  // one value key but two value names.
  auto sizes = d.IndexSizes();
  EXPECT_EQ(sizes.attrs_by_key, 2u);
  EXPECT_EQ(sizes.attrs_by_name, 3u);
  EXPECT_EQ(sizes.values_by_key, 1u);
  EXPECT_EQ(sizes.values_by_name, 2u);
}

// --- $INCLUDE --------------------------------------------------------------

TEST(DictIncludeTest, RelativeToTheIncludingFile) {
  TempDir dir;
  dir.Write("sub/vendor.dict", "ATTRIBUTE Sub-Attr 2 string\n$INCLUDE deeper/leaf.dict\n");
  dir.Write("sub/deeper/leaf.dict", "ATTRIBUTE Leaf-Attr 3 string\n");
  // Each $INCLUDE path resolves against the directory of the file that holds it, so
  // deeper/leaf.dict is found under sub/ rather than beside top.dict. Once the include returns,
  // reading goes on in top.dict and defines After.
  auto top = dir.Write("top.dict", "ATTRIBUTE Top-Attr 1 string\n$INCLUDE sub/vendor.dict\nATTRIBUTE After 4 string\n");
  Dictionary d;
  ASSERT_TRUE(d.ParseFile(top.string()));
  for (const char* name : {"Top-Attr", "Sub-Attr", "Leaf-Attr", "After"}) {
    EXPECT_NE(d.LookupAttrByName(name), nullptr) << name;
  }
}

TEST(DictIncludeTest, AbsolutePathAndIncludeFromText) {
  TempDir dir;
  auto inc = dir.Write("inc.dict", "ATTRIBUTE From-File 5 string\n");
  Dictionary d;
  // An include inside stream-read text works when given an absolute path, and it adds the file's
  // attribute to the same dictionary.
  ASSERT_TRUE(ParseText(d, "$INCLUDE " + inc.string() + "\n"));
  EXPECT_NE(d.LookupAttrByName("From-File"), nullptr);
}

TEST(DictIncludeTest, CyclesEndAndEachFileIsReadOnce) {
  TempDir dir;
  // self.dict includes itself; a.dict and b.dict include each other. Each
  // VALUE line is numbered by its file, so a second reading would show as an
  // overwritten value name.
  auto self = dir.Write("self.dict", "ATTRIBUTE S 1 uint32\nVALUE S Once 1\n$INCLUDE self.dict\nVALUE S Twice 1\n");
  dir.Write("a.dict", "ATTRIBUTE A 2 string\n$INCLUDE b.dict\nATTRIBUTE A-After 4 string\n");
  dir.Write("b.dict",
            "ATTRIBUTE B 3 string\n$INCLUDE ./a.dict\n$INCLUDE ../" + dir.path().filename().string() + "/b.dict\n");
  Dictionary d;
  ASSERT_TRUE(d.ParseFile(self.string()));
  // self.dict's include of itself is skipped, so value 1 moves from Once to Twice exactly once,
  // and those two names are all the value-name index holds.
  EXPECT_EQ(d.LookupValue("S", 1)->ValueName, "Twice");
  EXPECT_EQ(d.IndexSizes().values_by_name, 2u);
  // a.dict includes b.dict, which includes a.dict back and then itself. Both of those includes are
  // skipped, and reading resumes in a.dict, which goes on to define A-After.
  ASSERT_TRUE(d.ParseFile((dir.path() / "a.dict").string()));
  EXPECT_NE(d.LookupAttrByName("A"), nullptr);
  EXPECT_NE(d.LookupAttrByName("B"), nullptr);
  EXPECT_NE(d.LookupAttrByName("A-After"), nullptr);
}

TEST(DictIncludeTest, EachTopLevelLoadReadsTheFileAgain) {
  TempDir dir;
  auto f = dir.Write("f.dict", "ATTRIBUTE From-File 1 string\n");
  Dictionary d;
  ASSERT_TRUE(d.ParseFile(f.string()));
  ASSERT_TRUE(ParseText(d, "ATTRIBUTE Override 1 string\n"));
  EXPECT_EQ(d.LookupAttr(0, 1)->Name, "Override");
  // The record of files already read does not carry over between ParseFile calls, so reading
  // f.dict again puts its definition back over the one from the text.
  ASSERT_TRUE(d.ParseFile(f.string()));
  EXPECT_EQ(d.LookupAttr(0, 1)->Name, "From-File");
}

TEST(DictIncludeTest, IncludedFileStartsInsideTheIncludersVendorBlock) {
  TempDir dir;
  dir.Write("body.dict", "ATTRIBUTE Rate 8 string\nVENDOR Other 7\nBEGIN-VENDOR Other\nATTRIBUTE X 1 string\n");
  // top.dict opens the vendor block before the first include and closes it with a bare END-VENDOR.
  // It then includes body.dict a second time in the same load.
  auto top = dir.Write("top.dict",
                       "VENDOR Acme 99\nBEGIN-VENDOR Acme\n$INCLUDE body.dict\nATTRIBUTE After 9 string\n"
                       "END-VENDOR\n$INCLUDE body.dict\n");
  Dictionary d;
  ASSERT_TRUE(d.ParseFile(top.string()));
  // Rate in body.dict is prefixed by the includer's open block; body.dict then opens its own
  // block, for Other, before X.
  EXPECT_EQ(d.LookupAttr(99, 8)->Name, "Acme-Rate");
  EXPECT_EQ(d.LookupAttr(7, 1)->Name, "Other-X");
  // The includer's block is back after the include, whatever the file did.
  ASSERT_NE(d.LookupAttr(99, 9), nullptr);
  EXPECT_EQ(d.LookupAttr(99, 9)->Name, "Acme-After");
  // The second $INCLUDE of the same file in this load reads nothing.
  EXPECT_EQ(d.LookupAttr(0, 8), nullptr);
}

TEST(DictIncludeTest, MissingIncludeAndNestedErrors) {
  TempDir dir;
  const std::string base = dir.path().string();
  auto top = dir.Write("top.dict", "# one\n$INCLUDE missing.dict\n");
  Dictionary d;
  auto st = d.ParseFile(top.string());
  // The chain reads outer to inner: the including file and line, "including" with the name as
  // written, then the open error with the path resolved against the including file's directory.
  EXPECT_EQ(ErrorOf(st), top.string() + ":2: including missing.dict: opening dictionary " + base +
                             "/missing.dict: no such file or directory");
  ASSERT_NE(st.error().Cause(), nullptr);
  EXPECT_EQ(st.error().Cause()->Message(), "opening dictionary " + base + "/missing.dict: no such file or directory");
  // Find reaches the inner open error's NotFound kind through the wrapping include error.
  EXPECT_NE(st.error().Find(util::ErrorKind::NotFound), nullptr);

  dir.Write("inner/bad.dict", "ATTRIBUTE Ok 1 string\n\nBEGIN-VENDOR Nope\n");
  dir.Write("mid.dict", "$INCLUDE inner/bad.dict\n");
  auto outer = dir.Write("outer.dict", "ATTRIBUTE First 2 string\n$INCLUDE mid.dict\nATTRIBUTE Never 3 string\n");
  Dictionary d2;
  EXPECT_EQ(ErrorOf(d2.ParseFile(outer.string())), outer.string() + ":2: including mid.dict: " + base +
                                                       "/mid.dict:1: including inner/bad.dict: " + base +
                                                       "/inner/bad.dict:3: unknown vendor \"Nope\"");
  // Ok, from the failing file's first line, stays, and outer.dict stops at its include, so Never
  // is not defined.
  EXPECT_NE(d2.LookupAttrByName("Ok"), nullptr);
  EXPECT_EQ(d2.LookupAttrByName("Never"), nullptr);
}

TEST(DictIncludeTest, IncludingADirectoryIsAReadError) {
  TempDir dir;
  dir.Write("sub/x.dict", "");
  Dictionary d;
  auto st = ParseText(d, "$INCLUDE " + (dir.path() / "sub").string());
  EXPECT_EQ(ErrorOf(st), "<reader>:1: including " + (dir.path() / "sub").string() + ": " +
                             (dir.path() / "sub").string() + ":1: reading: is a directory");
}

TEST(DictParserTest, PathsThatAreNotRegularFiles) {
  TempDir dir;
  const auto fifo = dir.path() / "fifo.dict";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo.string(), std::string("/dev/zero"), std::string("/dev/null")}) {
    Dictionary d;
    // A FIFO and the two character devices are refused with the opening error rather than parsed.
    EXPECT_EQ(ErrorOf(d.ParseFile(path)), "opening dictionary " + path + ": not a regular file");
  }
}

TEST(DictParserTest, StopRequestEndsALargeLoadEarly) {
  TempDir dir;
  std::string text;
  // The attribute numbers i%255+1 stay within 1..255, so every line is valid and only the stop
  // request can end the load early.
  for (int i = 0; i < 20000; ++i)
    text += "ATTRIBUTE A" + std::to_string(i) + " " + std::to_string(i % 255 + 1) + " string\n";
  auto big = dir.Write("big.dict", text);
  std::stop_source stop;
  stop.request_stop();
  Dictionary d;
  EXPECT_EQ(ErrorOf(d.ParseFile(big.string(), stop.get_token())), big.string() + ":1024: interrupted");
  Dictionary whole;
  // With a fresh token that is never stopped, the whole file loads.
  EXPECT_TRUE(whole.ParseFile(big.string(), std::stop_source().get_token()).has_value());
}

}  // namespace
}  // namespace vexlon::radius
