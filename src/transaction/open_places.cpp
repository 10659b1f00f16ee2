/*
 * Spills a key's places from the inline slot into a vector made on first need, and moves the last
 * one back inline when removals leave only one.
 */
#include "transaction/open_places.hpp"

#include <algorithm>

namespace vexlon::transaction {

void OpenPlaces::AddToMany(uint32_t place) {
  if (!many_) many_ = std::make_unique<std::vector<uint32_t>>();
  // The inline place goes in first, so the vector stays oldest first.
  if (size_ == 1) many_->assign({one_});
  many_->push_back(place);
  size_ = static_cast<uint32_t>(many_->size());
}

void OpenPlaces::RemoveFromMany(uint32_t place) {
  many_->erase(std::remove(many_->begin(), many_->end(), place), many_->end());
  size_ = static_cast<uint32_t>(many_->size());
  if (size_ == 1) {
    one_ = many_->front();
    many_->clear();
  }
}

}  // namespace vexlon::transaction
