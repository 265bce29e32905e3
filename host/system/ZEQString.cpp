// SPDX-License-Identifier: Apache-2.0
#include "ZEQString.h"

#include <algorithm>
#include <cstring>

// Keeps every text NUL-terminated, in the object or in one heap block. Assignment empties the
// string and appends; appending and resizing both make room through Grow first, then set the size
// and the NUL.
ZEQString& ZEQString::operator=(const ZEQString& other) {
  if (this != &other)
    Assign(other.View());
  return *this;
}

void ZEQString::Assign(std::string_view text) {
  size_ = 0;
  Data()[0] = '\0';
  Append(text);
}

// Swapping leaves the old block in `room`, so Append can still copy from it. Capacity at least
// doubles: 64 bytes in a fresh string give max(64, 126) = 126.
std::unique_ptr<char[]> ZEQString::Grow(std::size_t size) {
  if (size <= capacity_)
    return nullptr;
  const std::size_t capacity = std::max(size, 2 * capacity_);
  std::unique_ptr<char[]> room(new char[capacity + 1]);
  std::memcpy(room.get(), Data(), size_);
  std::swap(room, heap_);
  capacity_ = capacity;
  return room;
}

ZEQString& ZEQString::Append(std::string_view text) {
  std::unique_ptr<char[]> old; // `text` may lie in it
  if (size_ + text.size() > capacity_)
    old = Grow(size_ + text.size());
  std::memmove(Data() + size_, text.data(), text.size());
  size_ += text.size();
  Data()[size_] = '\0';
  return *this;
}

ZEQString& ZEQString::Append(const char* text) {
  if (text)
    Append(std::string_view(text));
  return *this;
}

char* ZEQString::Resize(std::size_t size) {
  Grow(size);
  size_ = size;
  Data()[size_] = '\0';
  return Data();
}

ZEQString operator+(const ZEQString& a, const ZEQString& b) {
  ZEQString sum(a);
  sum.Append(b);
  return sum;
}
