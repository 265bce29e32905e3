/*
 * Gives access to the list's entries by an index from 1, so entry 1 is element 0 of items_.
 */
#include "ZEQListValZEQUnicodeString.h"

#include <cassert>

ZEQUnicodeString& ZEQListValZEQUnicodeString::operator[](int i) {
  assert(i >= 1 && i <= Size());
  return items_[static_cast<std::size_t>(i - 1)];
}

const ZEQUnicodeString& ZEQListValZEQUnicodeString::operator[](int i) const {
  assert(i >= 1 && i <= Size());
  return items_[static_cast<std::size_t>(i - 1)];
}
