#pragma once
// Attribute, value and vendor definitions, filled from dictionary files at start-up
// and only read afterwards (so readers need no lock).
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "radius/attr_type.hpp"
#include "radius/name_store.hpp"
#include "util/error.hpp"

namespace vexlon::radius {

struct AttrFlags {
  std::string Encrypt;
  bool HasTag = false;
  bool Concat = false;
  bool Array = false;
  bool Virtual = false;
};

struct DictValue {
  std::string AttrName;
  std::string ValueName;
  uint32_t Value = 0;
};

// Named values of one attribute name (exact case), keyed by number.
using ValueTable = std::unordered_map<uint32_t, std::shared_ptr<const DictValue>>;

struct DictAttr {
  std::string Name;
  // Standard attributes: the type octet. Vendor attributes: as wide as the
  // vendor's type field (format=2,1 and format=4,0 vendors number past 255).
  uint32_t Type = 0;
  AttrType DataType = AttrType::Octets;
  uint32_t VendorID = 0;
  AttrFlags Flags;
  // Name as stored for packets: decoded attributes point at it.
  NameRef name_ref = nullptr;
  // The value table of Name, so decoding looks values up without hashing the name.
  const ValueTable* values = nullptr;
};

struct VendorFormat {
  int TypeLen = 1;
  int LenLen = 1;
};

struct DictVendor {
  std::string Name;
  uint32_t ID = 0;
  VendorFormat Format;
};

class Dictionary {
 public:
  Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Reads a dictionary file (and what it includes) into this dictionary; a stop
  // request ends the load early with an error.
  util::Status ParseFile(const std::string& path, std::stop_token stop = {});
  // Reads dictionary text; messages name the source "<reader>".
  util::Status ParseReader(std::istream& in);

  const DictAttr* LookupAttr(uint32_t vendor_id, uint32_t type) const;
  // Case-insensitive.
  const DictAttr* LookupAttrByName(std::string_view name) const;
  const DictVendor* LookupVendor(uint32_t id) const;
  // Exact case.
  const DictVendor* LookupVendorByName(std::string_view name) const;
  // attr_name exact case.
  const DictValue* LookupValue(std::string_view attr_name, uint32_t value) const;
  // The same lookup through a definition's own value table (the decoder's path).
  static const DictValue* LookupValueOf(const DictAttr& attr, uint32_t value);
  // Both names case-insensitive.
  const DictValue* LookupValueByName(std::string_view attr_name, std::string_view value_name) const;
  // The name of every entry of the by-name index, in no defined order.
  std::vector<std::string> AttrNames() const;

  // Sizes of the six indexes (attrs by key, attrs by name, values by key, values
  // by name, vendors by name, vendors by id).
  struct Sizes {
    size_t attrs_by_key, attrs_by_name, values_by_key, values_by_name, vendors_by_name, vendors_by_id;
  };
  Sizes IndexSizes() const;

  // Enter a definition under both of its keys; the last definition wins, key by key.
  void AddAttr(DictAttr attr);
  void AddValue(DictValue value);
  void AddVendor(DictVendor vendor);

  // Stores a name for packets to point at (lives as long as the dictionary).
  NameRef InternName(std::string_view name);

 private:
  ValueTable& ValuesFor(const std::string& exact_attr_name);

  std::array<std::shared_ptr<const DictAttr>, 256> standard_attrs_{};  // vendor 0, by type
  std::unordered_map<uint64_t, std::shared_ptr<const DictAttr>> vendor_attrs_;
  size_t standard_count_ = 0;
  std::unordered_map<std::string, std::shared_ptr<const DictAttr>> attrs_by_name_;
  std::unordered_map<std::string, std::unique_ptr<ValueTable>> values_by_key_;
  std::unordered_map<std::string, std::shared_ptr<const DictValue>> values_by_name_;
  std::unordered_map<std::string, std::shared_ptr<const DictVendor>> vendors_by_name_;
  std::unordered_map<uint32_t, std::shared_ptr<const DictVendor>> vendors_by_id_;
  std::unordered_map<std::string, NameRef> interned_;
  NameStore names_;
};

}  // namespace vexlon::radius
