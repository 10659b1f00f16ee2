/*
 * Stores the list's ascending store numbers in a deque: Trim pops from the front, counting each
 * pop in shed_, and IndexOf binary-searches the sorted numbers.
 */
#include "feed/display_list.hpp"

#include <algorithm>

namespace vexlon::feed {

void DisplayList::Trim(int64_t oldest) {
  while (!numbers_.empty() && numbers_.front() < oldest) {
    numbers_.pop_front();
    ++shed_;
  }
}

int64_t DisplayList::IndexOf(int64_t number) const {
  auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  if (it == numbers_.end() || *it != number) return -1;
  return it - numbers_.begin();
}

}  // namespace vexlon::feed
