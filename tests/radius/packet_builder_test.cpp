// The packet builder: what an attribute record holds survives the compact
// layout, and no packet outgrows the offsets that layout can hold.
#include "radius/packet_builder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexlon::radius {
namespace {

// Each case builds a packet with one attribute and reads it back. want_type and want_vendor_type
// are what the accessors must return, so the "four-octet vendor type" case checks that 0xffffffff
// comes back in full.
TEST(PacketBuilderTest, AttributeNumbersAndTagsSurviveTheLayout) {
  struct Case {
    const char* what;
    uint8_t type;
    uint32_t vendor_id;
    uint32_t vendor_type;
    // nullopt means SetTag is never called; the attribute must then report Tagged() false. Tag 0
    // still counts as tagged, because has_value() is true.
    std::optional<uint8_t> tag;
    uint8_t want_type;
    uint32_t want_vendor_type;
  } cases[] = {
      {"standard", 1, 0, 0, std::nullopt, 1, 0},
      {"standard type 255", 255, 0, 0, std::nullopt, 255, 0},
      {"short Vendor-Specific", 26, 0, 0, std::nullopt, 26, 0},
      {"one-octet vendor type", 26, 9, 250, std::nullopt, 26, 250},
      {"four-octet vendor type", 26, 429, 0xffffffff, std::nullopt, 26, 0xffffffff},
      {"vendor id 0", 26, 0, 7, std::nullopt, 26, 7},
      {"tag 1", 64, 0, 0, 1, 64, 0},
      {"tag 31", 64, 0, 0, 31, 64, 0},
      {"tag 0", 64, 0, 0, 0, 64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh builder for each case, so no attribute from an earlier case reaches this packet.
    PacketBuilder b;
    // The attribute is begun before its name, data type and value are set, and every case keeps
    // that order.
    b.BeginAttr(c.type, c.vendor_id, c.vendor_type);
    b.SetNameCopy("X");
    b.SetDataType(AttrType::String);
    b.SetString("value");
    if (c.tag) b.SetTag(*c.tag);
    PacketRef p = b.Build();
    ASSERT_EQ(p->Attributes().size(), 1u);
    const AVP& a = p->Attributes()[0];
    EXPECT_EQ(a.Type(), c.want_type);
    EXPECT_EQ(a.VendorID(), c.vendor_id);
    EXPECT_EQ(a.VendorType(), c.want_vendor_type);
    // Tag() is compared with the optional itself, so an untagged attribute must give an empty
    // optional rather than 0.
    EXPECT_EQ(a.Tag(), c.tag);
    EXPECT_EQ(a.Tagged(), c.tag.has_value());
    EXPECT_EQ(a.StringVal(), "value");
    EXPECT_EQ(a.DataType(), AttrType::String);
  }
}

// Each case adds attrs attributes of value_bytes bytes. all_kept says whether the whole set fits
// under kMaxPacketAllocation: 200 × 65535 bytes fits, 400 × 65535 does not.
TEST(PacketBuilderTest, AttributesPastTheSizeLimitAreLeftOut) {
  struct Case {
    size_t attrs;
    size_t value_bytes;
    bool all_kept;
  } cases[] = {
      {10, 100, true},
      {200, 0xffff, true},   // about 13 MB
      {400, 0xffff, false},  // about 26 MB
      {70000, 300, false},   // many small ones
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.attrs) + " x " + std::to_string(c.value_bytes));
    PacketBuilder b;
    for (size_t i = 0; i < c.attrs; ++i) {
      b.BeginAttr(1, 0, 0);
      b.SetNameCopy("Attr-" + std::to_string(i));
      b.SetDataType(AttrType::String);
      // Each value repeats one letter, cycling a to z by index, so an attribute shifted to the
      // wrong position reads back with the wrong letter.
      std::string value(c.value_bytes, static_cast<char>('a' + i % 26));
      b.SetString(value);
    }
    PacketRef p = b.Build();
    EXPECT_LE(p->AllocationSize(), kMaxPacketAllocation);
    auto attrs = p->Attributes();
    if (c.all_kept) {
      EXPECT_EQ(attrs.size(), c.attrs);
    } else {
      // Past the limit some attributes are left out, but the packet is still built and keeps at
      // least one.
      EXPECT_LT(attrs.size(), c.attrs);
      EXPECT_GT(attrs.size(), 0u);
    }
    // Every attribute kept reads back whole: its name and its value.
    for (size_t i = 0; i < attrs.size(); ++i) {
      // Names are checked by index, so the kept attributes must be the first ones added, in order,
      // with none skipped between them. ASSERT stops at the first mismatch instead of reporting
      // thousands.
      ASSERT_EQ(attrs[i].Name(), "Attr-" + std::to_string(i));
      ASSERT_EQ(attrs[i].StringVal(), std::string(c.value_bytes, static_cast<char>('a' + i % 26)));
    }
  }
}

}  // namespace
}  // namespace vexlon::radius
