#include "radius/name_store.hpp"

#include <algorithm>

namespace vexlon::radius {

NameRef NameStore::Add(std::string_view text) {
  // Names longer than the length field can hold are cut; no dictionary has them.
  if (text.size() > 0xffff) text = text.substr(0, 0xffff);
  size_t need = NameFootprint(text);
  if (chunks_.empty() || used_ + need > capacity_) {
    capacity_ = std::max<size_t>(16384, need);
    chunks_.push_back(std::make_unique<char[]>(capacity_));
    used_ = 0;
  }
  NameRef ref = WriteName(chunks_.back().get() + used_, text);
  used_ += need;
  return ref;
}

}  // namespace vexlon::radius
