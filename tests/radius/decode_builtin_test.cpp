// Datagrams as NAS equipment of each family sends them, decoded by the real
// decoder with nothing but the built-in dictionaries.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "support/wire.hpp"

namespace vexlon::radius {
namespace {

using testing::Be32;
using testing::BytesOf;
using testing::WireBuilder;

// Expected view of one decoded attribute. A vendor of 0 marks a standard attribute, whose wire
// type the test looks up by name in the dictionary. For a vendor attribute the outer type must be
// 26.
struct WantAttr {
  const char* name;
  uint32_t vendor;
  uint8_t vendor_type;
  AttrType type;
  // For enumerated attributes this is the value name, not the number: Acct-Status-Type 3 must read
  // "Interim-Update".
  std::string display;                // StringValue()
  std::optional<uint32_t> integer{};  // IntegerVal() when it matters
  // Compared with Tag() even when unset, so leaving it empty asserts that the attribute carries no
  // tag.
  std::optional<uint8_t> tag{};
};

// One datagram as a family of equipment sends it, with the full list of attributes it must decode
// to. The family text labels failures through SCOPED_TRACE.
struct FamilyCase {
  const char* family;
  std::vector<uint8_t> datagram;
  std::vector<WantAttr> want;  // every attribute, in wire order
};

// Prepends the tag octet, so the value grows by one octet: tag 1 with "100" gives the four octets
// {1, '1', '0', '0'}. The value is taken by copy, so the caller's vector is unchanged.
std::vector<uint8_t> Tagged(uint8_t tag, std::vector<uint8_t> value) {
  value.insert(value.begin(), tag);
  return value;
}

std::vector<uint8_t> TaggedInt(uint8_t tag, uint32_t v) {
  // RFC 2868: the tag takes the first of the four octets.
  auto b = Be32(v);
  // The tag replaces the high octet instead of growing the value, so the result stays four octets:
  // tag 1 with 13 gives {1, 0, 0, 13}. A value above 0xFFFFFF loses its top octet.
  b[0] = tag;
  return b;
}

// Loads the built-in dictionaries once for the whole suite and shares them through a static
// pointer. Every test in the suite only reads them.
class BuiltinDecodeTest : public ::testing::Test {
 protected:
  // release() hands ownership to the static pointer, and TearDownTestSuite deletes it. The pointer
  // is therefore valid only between these two hooks.
  static void SetUpTestSuite() { dict = LoadEmbeddedDictionaries().release(); }
  static void TearDownTestSuite() {
    delete dict;
    // Reset to null so that any use after teardown shows up as a null pointer instead of a pointer
    // to freed memory.
    dict = nullptr;
  }
  static const Dictionary* dict;
};
const Dictionary* BuiltinDecodeTest::dict = nullptr;

// Decodes each family's datagram and compares every attribute in wire order against its WantAttr.
TEST_F(BuiltinDecodeTest, EveryFamily) {
  // The second Tunnel-Private-Group-Id has no tag octet: its first octet '2' (0x32) lies above the
  // tag range, so it decodes as plain "200" with no tag. Vendor 9 sub-type 220 is absent from the
  // dictionary, so it takes a fallback name and displays as hex. The eight-octet Integer64 value
  // also displays as hex.
  const FamilyCase cases[] = {
      {"RFC accounting",
       WireBuilder(code::kAccountingRequest, 17)
           .String(1, "alice@example.net")
           .IPv4(4, "192.0.2.10")
           .U32(5, 7)
           .U32(40, 3)
           .String(44, "5F3A00B1")
           .U32(46, 600)
           .U32(49, 19)
           .String(87, "eth0/1/0.100")
           .Bytes(),
       {
           {"User-Name", 0, 0, AttrType::String, "alice@example.net"},
           {"NAS-IP-Address", 0, 0, AttrType::IPAddr, "192.0.2.10"},
           {"NAS-Port", 0, 0, AttrType::Uint32, "7", 7},
           {"Acct-Status-Type", 0, 0, AttrType::Uint32, "Interim-Update", 3},
           {"Acct-Session-Id", 0, 0, AttrType::String, "5F3A00B1"},
           {"Acct-Session-Time", 0, 0, AttrType::Uint32, "600", 600},
           {"Acct-Terminate-Cause", 0, 0, AttrType::Uint32, "Supplicant-Restart", 19},
           {"NAS-Port-Id", 0, 0, AttrType::String, "eth0/1/0.100"},
       }},
      {"RFC tunnel (tagged)",
       WireBuilder(code::kAccessAccept, 18)
           .Raw(64, TaggedInt(1, 13))
           .Raw(65, TaggedInt(1, 6))
           .Raw(81, Tagged(1, BytesOf("100")))
           .Raw(81, BytesOf("200"))
           .Bytes(),
       {
           {"Tunnel-Type", 0, 0, AttrType::Uint32, "VLAN", 13, 1},
           {"Tunnel-Medium-Type", 0, 0, AttrType::Uint32, "IEEE-802", 6, 1},
           {"Tunnel-Private-Group-Id", 0, 0, AttrType::String, "100", std::nullopt, 1},
           {"Tunnel-Private-Group-Id", 0, 0, AttrType::String, "200"},
       }},
      {"Mikrotik",
       WireBuilder(code::kAccessAccept, 19).VendorString(14988, 8, "10M/10M").VendorString(14988, 3, "gold").Bytes(),
       {
           {"Mikrotik-Rate-Limit", 14988, 8, AttrType::String, "10M/10M"},
           {"Mikrotik-Group", 14988, 3, AttrType::String, "gold"},
       }},
      {"Cisco",
       WireBuilder(code::kAccountingRequest, 20)
           .VendorString(9, 1, "shell:priv-lvl=15")
           .Vendor(9, 195, Be32(11))
           .VendorString(9, 220, "x")
           .Bytes(),
       {
           {"Cisco-AVPair", 9, 1, AttrType::String, "shell:priv-lvl=15"},
           {"Cisco-Disconnect-Cause", 9, 195, AttrType::Uint32, "Lost-Carrier", 11},
           {"Cisco-Attr-220", 9, 220, AttrType::Octets, "0x78"},
       }},
      {"Juniper",
       WireBuilder(code::kAccessAccept, 21).VendorString(2636, 1, "netops").VendorString(2636, 2, "^show").Bytes(),
       {
           {"Juniper-Local-User-Name", 2636, 1, AttrType::String, "netops"},
           {"Juniper-Allow-Commands", 2636, 2, AttrType::String, "^show"},
       }},
      {"Nokia-SR",
       WireBuilder(code::kAccessAccept, 22).Vendor(6527, 1, Be32(3)).VendorString(6527, 13, "sla-100M").Bytes(),
       {
           {"Nokia-SR-Timetra-Access", 6527, 1, AttrType::Uint32, "both", 3},
           {"Nokia-SR-SLA-Prof-Str", 6527, 13, AttrType::String, "sla-100M"},
       }},
      {"Huawei",
       WireBuilder(code::kAccessAccept, 23).Vendor(2011, 2, Be32(10240)).VendorString(2011, 138, "isp.example").Bytes(),
       {
           {"Huawei-Input-Average-Rate", 2011, 2, AttrType::Uint32, "10240", 10240},
           {"Huawei-Domain-Name", 2011, 138, AttrType::String, "isp.example"},
       }},
      {"Cambium",
       WireBuilder(code::kAccessAccept, 24).Vendor(17713, 1, Be32(2)).Vendor(17713, 21, Be32(100)).Bytes(),
       {
           {"Cambium-Auth-Role", 17713, 1, AttrType::Uint32, "System-Admin", 2},
           {"Cambium-ePMP-Data-VLAN-Id", 17713, 21, AttrType::Uint32, "100", 100},
       }},
      {"UBNT",
       WireBuilder(code::kAccessAccept, 25)
           .Vendor(41112, 1, {0, 0, 0, 0, 0x02, 0xfa, 0xf0, 0x80})
           .VendorString(41112, 6, "key-1")
           .Bytes(),
       {
           {"UBNT-Data-Rate-DL", 41112, 1, AttrType::Integer64, "0x0000000002faf080"},
           {"UBNT-Station-Keyid", 41112, 6, AttrType::String, "key-1"},
       }},
      {"3GPP",
       WireBuilder(code::kAccountingRequest, 26)
           .VendorString(10415, 1, "001010123456789")
           .Vendor(10415, 2, Be32(0x1234))
           .Vendor(10415, 21, {6})
           .Bytes(),
       {
           {"3GPP-IMSI", 10415, 1, AttrType::String, "001010123456789"},
           {"3GPP-Charging-ID", 10415, 2, AttrType::Uint32, "4660", 0x1234},
           // Byte values keep their name in StringVal but display as hex.
           {"3GPP-RAT-Type", 10415, 21, AttrType::Byte, "0x06", 6},
       }},
      {"Microsoft",
       WireBuilder(code::kAccessAccept, 27)
           .Vendor(311, 7, Be32(1))
           .Vendor(311, 8, Be32(6))
           .Vendor(311, 11, {0xde, 0xad, 0xbe, 0xef})
           .Bytes(),
       {
           {"Microsoft-MPPE-Encryption-Policy", 311, 7, AttrType::Uint32, "Encryption-Allowed", 1},
           // Its values are written for the name MPPE-Encryption-Types, which
           // is no attribute of the vendor block: they stay unprefixed.
           {"Microsoft-MPPE-Encryption-Type", 311, 8, AttrType::Uint32, "6", 6},
           {"Microsoft-CHAP-Challenge", 311, 11, AttrType::Octets, "0xdeadbeef"},
       }},
  };
  // One decoder over the shared dictionary is reused for every case.
  Decoder decoder(*dict);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    auto pkt = decoder.Decode(c.datagram);
    // Printing the error message shows why a datagram failed. ASSERT then stops the test, because
    // the checks that follow would dereference the failed result.
    ASSERT_TRUE(pkt) << pkt.error().Message();
    auto attrs = (*pkt)->Attributes();
    // Checking the sizes first keeps the indexed loop below from reading past either vector.
    ASSERT_EQ(attrs.size(), c.want.size());
    for (size_t i = 0; i < attrs.size(); ++i) {
      const AVP& a = attrs[i];
      const WantAttr& w = c.want[i];
      SCOPED_TRACE(w.name);
      EXPECT_EQ(a.Name(), w.name);
      EXPECT_EQ(a.VendorID(), w.vendor);
      EXPECT_EQ(a.VendorType(), w.vendor_type);
      // Every vendor attribute arrives inside the type-26 wrapper. A standard attribute must carry
      // the number the dictionary gives its name.
      if (w.vendor != 0) {
        EXPECT_EQ(a.Type(), 26);
      } else {
        // Asserted first, because the next line dereferences the lookup.
        ASSERT_NE(dict->LookupAttrByName(w.name), nullptr);
        EXPECT_EQ(a.Type(), dict->LookupAttrByName(w.name)->Type);
      }
      EXPECT_EQ(a.DataType(), w.type);
      EXPECT_EQ(a.StringValue(), w.display);
      if (w.integer) {
        // Checked only where the case sets it. String and octet values leave it empty.
        EXPECT_EQ(a.IntegerVal(), *w.integer);
      }
      EXPECT_EQ(a.Tag(), w.tag);
      if (w.vendor != 0) {
        // Names of known sub-attributes are the dictionary's own storage.
        const DictAttr* def = dict->LookupAttr(w.vendor, w.vendor_type);
        // A null definition means the sub-type is absent from the dictionary, as with vendor 9
        // type 220. Such an attribute has only a fallback name, so the handle check is skipped.
        if (def != nullptr) {
          EXPECT_EQ(a.NameHandle(), def->name_ref);
        }
      }
    }
  }
}

// GetString finds standard and vendor attributes alike by their dictionary names. A status type of
// 1 reads back as its value name "Start". An absent attribute gives an empty string, not an error.
TEST_F(BuiltinDecodeTest, GetStringByDictionaryName) {
  auto pkt = Decoder(*dict).Decode(WireBuilder(code::kAccountingRequest)
                                       .U32(40, 1)
                                       .String(31, "00-11-22-33-44-55")
                                       .VendorString(14988, 8, "1M/2M")
                                       .Bytes());
  ASSERT_TRUE(pkt);
  EXPECT_EQ((*pkt)->GetString("Acct-Status-Type"), "Start");
  EXPECT_EQ((*pkt)->GetString("Calling-Station-Id"), "00-11-22-33-44-55");
  EXPECT_EQ((*pkt)->GetString("Mikrotik-Rate-Limit"), "1M/2M");
  EXPECT_EQ((*pkt)->GetString("User-Name"), "");
}

}  // namespace
}  // namespace vexlon::radius
