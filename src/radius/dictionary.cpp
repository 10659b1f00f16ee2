/*
 * Keeps attribute, value and vendor definitions in several hash indexes that the Add methods fill
 * and the Lookup methods read. Each attribute is held once as a shared record, reachable by number
 * and by lower-cased name. Vendor 0 types below 256 go in a 256-slot array; every other attribute
 * goes in a map keyed by vendor and type. Value tables are keyed by exact attribute name and made
 * on first use, so values and their attribute meet in one table whichever is added first. A later
 * addition replaces an earlier one key by key.
 */
#include "radius/dictionary.hpp"

#include "util/text.hpp"

namespace vexlon::radius {
namespace {

// Vendor ID in the high 32 bits and type in the low 32: vendor 9, type 1 gives 0x0000000900000001,
// so distinct pairs never collide.
uint64_t AttrKey(uint32_t vendor_id, uint32_t type) { return (uint64_t{vendor_id} << 32) | type; }

std::string ValueNameKey(std::string_view attr_name, std::string_view value_name) {
  std::string key = util::ToLowerASCII(attr_name);
  // The NUL separator keeps ("a","bc") and ("ab","c") apart, and lower-casing both halves makes
  // the lookup ignore ASCII case.
  key += '\0';
  key += util::ToLowerASCII(value_name);
  return key;
}

}  // namespace

Dictionary::Dictionary() = default;

// A repeated name returns the NameRef stored the first time, so every definition with that name
// shares one stored copy.
NameRef Dictionary::InternName(std::string_view name) {
  auto it = interned_.find(std::string(name));
  if (it != interned_.end()) return it->second;
  NameRef ref = names_.Add(name);
  interned_.emplace(std::string(name), ref);
  return ref;
}

// The table lives behind its own unique_ptr, so the pointer kept in DictAttr::values stays valid
// while further names are added to the map.
ValueTable& Dictionary::ValuesFor(const std::string& exact_attr_name) {
  auto& slot = values_by_key_[exact_attr_name];
  if (!slot) slot = std::make_unique<ValueTable>();
  return *slot;
}

void Dictionary::AddAttr(DictAttr attr) {
  attr.name_ref = InternName(attr.Name);
  attr.values = &ValuesFor(attr.Name);
  auto shared = std::make_shared<const DictAttr>(std::move(attr));
  if (shared->VendorID == 0 && shared->Type < standard_attrs_.size()) {
    // Only the first definition of a slot is counted, so redefining standard type 1 replaces the
    // entry without raising the count.
    if (!standard_attrs_[shared->Type]) ++standard_count_;
    standard_attrs_[shared->Type] = shared;
  } else {
    vendor_attrs_[AttrKey(shared->VendorID, shared->Type)] = shared;
  }
  attrs_by_name_[util::ToLowerASCII(shared->Name)] = shared;
}

void Dictionary::AddValue(DictValue value) {
  auto shared = std::make_shared<const DictValue>(std::move(value));
  ValuesFor(shared->AttrName)[shared->Value] = shared;
  values_by_name_[ValueNameKey(shared->AttrName, shared->ValueName)] = shared;
}

void Dictionary::AddVendor(DictVendor vendor) {
  auto shared = std::make_shared<const DictVendor>(std::move(vendor));
  vendors_by_name_[shared->Name] = shared;
  vendors_by_id_[shared->ID] = shared;
}

const DictAttr* Dictionary::LookupAttr(uint32_t vendor_id, uint32_t type) const {
  // For vendor 0 and types under 256 only the array is consulted; the map is never searched for
  // them.
  if (vendor_id == 0 && type < standard_attrs_.size()) return standard_attrs_[type].get();
  auto it = vendor_attrs_.find(AttrKey(vendor_id, type));
  return it == vendor_attrs_.end() ? nullptr : it->second.get();
}

const DictAttr* Dictionary::LookupAttrByName(std::string_view name) const {
  auto it = attrs_by_name_.find(util::ToLowerASCII(name));
  return it == attrs_by_name_.end() ? nullptr : it->second.get();
}

const DictVendor* Dictionary::LookupVendor(uint32_t id) const {
  auto it = vendors_by_id_.find(id);
  return it == vendors_by_id_.end() ? nullptr : it->second.get();
}

const DictVendor* Dictionary::LookupVendorByName(std::string_view name) const {
  auto it = vendors_by_name_.find(std::string(name));
  return it == vendors_by_name_.end() ? nullptr : it->second.get();
}

const DictValue* Dictionary::LookupValue(std::string_view attr_name, uint32_t value) const {
  auto it = values_by_key_.find(std::string(attr_name));
  if (it == values_by_key_.end()) return nullptr;
  auto v = it->second->find(value);
  return v == it->second->end() ? nullptr : v->second.get();
}

const DictValue* Dictionary::LookupValueOf(const DictAttr& attr, uint32_t value) {
  // An attribute with no table or an empty table answers null without hashing the value.
  if (attr.values == nullptr || attr.values->empty()) return nullptr;
  auto v = attr.values->find(value);
  return v == attr.values->end() ? nullptr : v->second.get();
}

const DictValue* Dictionary::LookupValueByName(std::string_view attr_name, std::string_view value_name) const {
  auto it = values_by_name_.find(ValueNameKey(attr_name, value_name));
  return it == values_by_name_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Dictionary::AttrNames() const {
  std::vector<std::string> names;
  names.reserve(attrs_by_name_.size());
  for (const auto& [key, attr] : attrs_by_name_) names.push_back(attr->Name);
  return names;
}

Dictionary::Sizes Dictionary::IndexSizes() const {
  size_t values = 0;
  for (const auto& [name, table] : values_by_key_) values += table->size();
  return {standard_count_ + vendor_attrs_.size(),
          attrs_by_name_.size(),
          values,
          values_by_name_.size(),
          vendors_by_name_.size(),
          vendors_by_id_.size()};
}

}  // namespace vexlon::radius
