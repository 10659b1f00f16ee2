// The built-in dictionary set: what loading it yields, and the warning path
// when a built-in file is missing or broken.
#include "radius/embedded.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "radius/decoder.hpp"
#include "support/log_capture.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"
#include "util/log.hpp"

namespace vexlon::radius {
namespace {

using testing::LogCapture;

// Checks the dictionary set built into the program. EmbeddedDictionaryFiles lists the built-in
// files, LoadEmbeddedDictionaries parses them into one Dictionary, and LoadEmbeddedDict loads a
// single file by name. A failing built-in file does not abort the load: it costs one WARN log
// line, captured by LogCapture, and its definitions up to the failing line are kept while later
// files still load. TreeWith builds an altered file list to drive that path, and the totals test
// fixes the index sizes the unaltered set must give.
TEST(EmbeddedDictionaryTest, TreeHoldsExactlyTheFilesLoaded) {
  std::vector<std::string> want;
  for (auto n : kEmbeddedRFCDictionaries) want.emplace_back(n);
  for (auto n : kEmbeddedVendorDictionaries) want.emplace_back(n);
  std::vector<std::string> have;
  for (const auto& f : EmbeddedDictionaryFiles()) {
    have.emplace_back(f.name);
    EXPECT_FALSE(f.data.empty()) << f.name;
  }
  // have stays in the order EmbeddedDictionaryFiles returns while want is sorted, so the files
  // must come back in name order.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(have, want);
  // The RFC and vendor name lists together hold 20 files, and each file's data must be non-empty.
  EXPECT_EQ(want.size(), 20u);
}

TEST(EmbeddedDictionaryTest, LoadsWithoutWarningsAndGivesTheExpectedTotals) {
  LogCapture log;
  auto dict = LoadEmbeddedDictionaries();
  ASSERT_NE(dict, nullptr);
  // An empty captured log means every built-in file parsed without a warning.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{});
  auto sizes = dict->IndexSizes();
  EXPECT_EQ(sizes.attrs_by_key, 744u);
  EXPECT_EQ(sizes.attrs_by_name, 744u);
  // There is one more value name than value key: Tunnel-Medium-Type 1, reachable both as IP and as
  // IPv4, is such a pair.
  EXPECT_EQ(sizes.values_by_key, 429u);
  EXPECT_EQ(sizes.values_by_name, 430u);
  EXPECT_EQ(sizes.vendors_by_name, 9u);
  EXPECT_EQ(sizes.vendors_by_id, 9u);
  EXPECT_EQ(dict->AttrNames().size(), 744u);
}

TEST(EmbeddedDictionaryTest, Vendors) {
  auto dict = LoadEmbeddedDictionaries();
  struct Vendor {
    const char* name;
    uint32_t id;
  } vendors[] = {
      {"Mikrotik", 14988}, {"Cisco", 9},    {"Juniper", 2636}, {"Nokia-SR", 6527}, {"Huawei", 2011},
      {"Cambium", 17713},  {"UBNT", 41112}, {"3GPP", 10415},   {"Microsoft", 311},
  };
  for (const auto& v : vendors) {
    SCOPED_TRACE(v.name);
    const DictVendor* by_id = dict->LookupVendor(v.id);
    ASSERT_NE(by_id, nullptr);
    EXPECT_EQ(by_id->Name, v.name);
    EXPECT_EQ(dict->LookupVendorByName(v.name), by_id);
    // Each built-in vendor uses the default one-byte type and length fields, and its id and name
    // lookups return one record.
    EXPECT_EQ(by_id->Format.TypeLen, 1);
    EXPECT_EQ(by_id->Format.LenLen, 1);
  }
}

TEST(EmbeddedDictionaryTest, AttributesOtherPartsOfTheProgramRelyOn) {
  auto dict = LoadEmbeddedDictionaries();
  struct Attr {
    const char* name;
    uint32_t vendor;
    uint8_t number;
    AttrType type;
  } attrs[] = {
      {"User-Name", 0, 1, AttrType::String},
      {"NAS-IP-Address", 0, 4, AttrType::IPAddr},
      {"NAS-Port", 0, 5, AttrType::Uint32},
      {"Framed-IP-Address", 0, 8, AttrType::IPAddr},
      {"Reply-Message", 0, 18, AttrType::String},
      {"Vendor-Specific", 0, 26, AttrType::VSA},
      {"Called-Station-Id", 0, 30, AttrType::String},
      {"Calling-Station-Id", 0, 31, AttrType::String},
      {"Acct-Status-Type", 0, 40, AttrType::Uint32},
      {"Acct-Input-Octets", 0, 42, AttrType::Uint32},
      {"Acct-Output-Octets", 0, 43, AttrType::Uint32},
      {"Acct-Session-Id", 0, 44, AttrType::String},
      {"Acct-Session-Time", 0, 46, AttrType::Uint32},
      {"Acct-Terminate-Cause", 0, 49, AttrType::Uint32},
      {"Acct-Input-Gigawords", 0, 52, AttrType::Uint32},
      {"Acct-Output-Gigawords", 0, 53, AttrType::Uint32},
      {"NAS-Port-Id", 0, 87, AttrType::String},
      {"Mikrotik-Rate-Limit", 14988, 8, AttrType::String},
      {"Cisco-AVPair", 9, 1, AttrType::String},
      {"3GPP-IMSI", 10415, 1, AttrType::String},
      {"3GPP-Charging-ID", 10415, 2, AttrType::Uint32},
  };
  for (const auto& a : attrs) {
    SCOPED_TRACE(a.name);
    // Each attribute must resolve by vendor and number, and again by name, to the same record,
    // with the listed type and vendor id.
    const DictAttr* def = dict->LookupAttr(a.vendor, a.number);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Name, a.name);
    EXPECT_EQ(def->DataType, a.type);
    EXPECT_EQ(def->VendorID, a.vendor);
    EXPECT_EQ(dict->LookupAttrByName(a.name), def);
  }
  // The User-Location-Info union members are not attributes of their own.
  for (const char* gone : {"3GPP-SAI", "3GPP-RAI", "3GPP-CGI", "3GPP-TAI"}) {
    EXPECT_EQ(dict->LookupAttrByName(gone), nullptr) << gone;
  }
}

TEST(EmbeddedDictionaryTest, ValuesOtherPartsRelyOn) {
  auto dict = LoadEmbeddedDictionaries();
  struct Value {
    const char* attr;
    uint32_t number;
    const char* name;
  } values[] = {
      {"Acct-Status-Type", 1, "Start"},
      {"Acct-Status-Type", 2, "Stop"},
      {"Acct-Status-Type", 3, "Interim-Update"},
      {"Acct-Status-Type", 7, "Accounting-On"},
      {"Acct-Status-Type", 8, "Accounting-Off"},
      {"Acct-Status-Type", 9, "Tunnel-Start"},
      {"Acct-Status-Type", 14, "Tunnel-Link-Reject"},
      {"Acct-Status-Type", 15, "Failed"},
      {"Acct-Terminate-Cause", 1, "User-Request"},
      {"Acct-Terminate-Cause", 18, "Host-Request"},
      {"Acct-Terminate-Cause", 19, "Supplicant-Restart"},
      {"Acct-Terminate-Cause", 22, "Port-Disabled"},
      {"Tunnel-Type", 13, "VLAN"},
      {"Tunnel-Medium-Type", 1, "IPv4"},
      {"Service-Type", 17, "Authorize-Only"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(std::string(v.attr) + " " + v.name);
    // Each value must resolve by attribute and number, and back by name, to the same record.
    const DictValue* def = dict->LookupValue(v.attr, v.number);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->ValueName, v.name);
    EXPECT_EQ(dict->LookupValueByName(v.attr, v.name), def);
  }
  // Every Acct-Terminate-Cause number from 1 through 22 has a name.
  for (uint32_t n = 1; n <= 22; ++n) {
    EXPECT_NE(dict->LookupValue("Acct-Terminate-Cause", n), nullptr) << n;
  }
  // The earlier name of Tunnel-Medium-Type 1 still resolves by name.
  ASSERT_NE(dict->LookupValueByName("Tunnel-Medium-Type", "IP"), nullptr);
  EXPECT_EQ(dict->LookupValueByName("Tunnel-Medium-Type", "IP")->Value, 1u);
}

TEST(EmbeddedDictionaryTest, TaggedTunnelAttributes) {
  auto dict = LoadEmbeddedDictionaries();
  for (const char* name : {"Tunnel-Type", "Tunnel-Medium-Type", "Tunnel-Client-Endpoint", "Tunnel-Server-Endpoint",
                           "Tunnel-Private-Group-Id", "Tunnel-Assignment-Id", "Tunnel-Preference",
                           "Tunnel-Client-Auth-Id", "Tunnel-Server-Auth-Id"}) {
    const DictAttr* a = dict->LookupAttrByName(name);
    ASSERT_NE(a, nullptr) << name;
    // Each of the nine tunnel attributes carries the has_tag flag.
    EXPECT_TRUE(a->Flags.HasTag) << name;
  }
  // Its flags share one field, which is not split.
  const DictAttr* password = dict->LookupAttrByName("Tunnel-Password");
  ASSERT_NE(password, nullptr);
  // Tunnel-Password's combined flag word sets neither HasTag nor Encrypt.
  EXPECT_FALSE(password->Flags.HasTag);
  EXPECT_EQ(password->Flags.Encrypt, "");
}

// A copy of the built-in tree with one file changed or left out.
std::vector<EmbeddedFile> TreeWith(std::string_view name, const std::string* replacement) {
  std::vector<EmbeddedFile> files;
  for (const auto& f : EmbeddedDictionaryFiles()) {
    // Files keep their built-in order; a null replacement drops the named file, and otherwise only
    // its data is swapped.
    if (f.name != name) {
      files.push_back(f);
    } else if (replacement != nullptr) {
      files.push_back({f.name, *replacement});
    }
  }
  return files;
}

TEST(EmbeddedDictionaryTest, MissingFileCostsOneWarning) {
  struct Case {
    const char* file;
    const char* message;
    const char* lost_attr;
    const char* kept_attr;
  } cases[] = {
      {"dictionary.rfc2866", "Failed to load embedded dictionary", "Acct-Status-Type", "User-Name"},
      {"dictionary.cisco", "Failed to load embedded vendor dictionary", "Cisco-AVPair", "Mikrotik-Rate-Limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto files = TreeWith(c.file, nullptr);
    LogCapture log;
    // With one file removed the load still returns a dictionary. The WARN text differs between the
    // standard list and the vendor list, and the error names the path under dictionaries/.
    auto dict = LoadEmbeddedDictionaries(files);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string want = std::string(" WARN ") + c.message + " name=" + c.file + " error=\"reading embedded " +
                             c.file + ": open dictionaries/" + c.file + ": file does not exist\"";
    // The match is a substring search, so whatever the logger writes before the level is not
    // checked.
    EXPECT_NE(lines[0].find(want), std::string::npos) << lines[0];
    // Only the removed file's attribute is gone; an attribute from another file remains.
    EXPECT_EQ(dict->LookupAttrByName(c.lost_attr), nullptr);
    EXPECT_NE(dict->LookupAttrByName(c.kept_attr), nullptr);
  }
}

TEST(EmbeddedDictionaryTest, BrokenFileKeepsWhatCameBeforeTheFailingLine) {
  const std::string broken =
      "ATTRIBUTE Acct-Status-Type 40 uint32\n"
      "VALUE Acct-Status-Type Start 1\n"
      "VALUE Acct-Status-Type Stop\n"
      "ATTRIBUTE Acct-Delay-Time 41 uint32\n";
  auto files = TreeWith("dictionary.rfc2866", &broken);
  LogCapture log;
  auto dict = LoadEmbeddedDictionaries(files);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The embedded data is parsed as a stream, which is why the inner location reads "<reader>:3"
  // instead of a path.
  EXPECT_NE(lines[0].find(" WARN Failed to load embedded dictionary name=dictionary.rfc2866 error=\"parsing "
                          "embedded dictionary.rfc2866: <reader>:3: VALUE requires attr-name, value-name, number\""),
            std::string::npos)
      << lines[0];
  EXPECT_NE(dict->LookupValue("Acct-Status-Type", 1), nullptr);
  EXPECT_EQ(dict->LookupAttrByName("Acct-Delay-Time"), nullptr);
  // Later files still load, including the RFC 2867 values of the same attribute.
  EXPECT_NE(dict->LookupValue("Acct-Status-Type", 9), nullptr);
  EXPECT_NE(dict->LookupAttrByName("Microsoft-MPPE-Send-Key"), nullptr);
}

TEST(EmbeddedDictionaryTest, LoadOneFileByName) {
  Dictionary d;
  // Loading one file adds only that file's definitions: vendor 14988 attribute 8 appears, but
  // standard attribute 1 does not.
  ASSERT_TRUE(LoadEmbeddedDict(d, "dictionary.mikrotik"));
  EXPECT_NE(d.LookupAttr(14988, 8), nullptr);
  EXPECT_EQ(d.LookupAttr(0, 1), nullptr);
  // An unknown name fails with the same "reading embedded" text as a built-in file missing from
  // the tree.
  auto st = LoadEmbeddedDict(d, "dictionary.nosuch");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(),
            "reading embedded dictionary.nosuch: open dictionaries/dictionary.nosuch: file does not exist");
}

TEST(EmbeddedDictionaryTest, UserDictionaryOverridesBuiltIns) {
  testing::TempDir dir;
  auto path = dir.Write("my.dict", "ATTRIBUTE My-Attr 1 string\n");
  auto dict = LoadEmbeddedDictionaries();
  ASSERT_TRUE(dict->ParseFile(path.string()));
  // My-Attr takes number 1 from User-Name in the key index, so decoding an Access-Request that
  // carries attribute 1 "bob" names it My-Attr.
  auto pkt = Decoder(*dict).Decode(testing::WireBuilder(code::kAccessRequest).String(1, "bob").Bytes());
  ASSERT_TRUE(pkt) << pkt.error().Message();
  ASSERT_EQ((*pkt)->Attributes().size(), 1u);
  EXPECT_EQ((*pkt)->Attributes()[0].Name(), "My-Attr");
  EXPECT_EQ((*pkt)->GetString("My-Attr"), "bob");
  // User-Name keeps its name entry and stays in AttrNames even though its number now decodes as
  // My-Attr.
  ASSERT_NE(dict->LookupAttrByName("User-Name"), nullptr);
  auto names = dict->AttrNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "User-Name"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "My-Attr"), names.end());
}

}  // namespace
}  // namespace vexlon::radius
