#include "ZEQRawCollPV.h"

#include <cassert>

ZEQRawCollPV::ZEQRawCollPV(int initialSize) {
  if (initialSize > 0)
    slots_.reserve(static_cast<std::size_t>(initialSize));
}

void*& ZEQRawCollPV::operator[](int i) {
  assert(i >= 1 && i <= Size());
  return slots_[static_cast<std::size_t>(i - 1)];
}

void* ZEQRawCollPV::operator[](int i) const {
  assert(i >= 1 && i <= Size());
  return slots_[static_cast<std::size_t>(i - 1)];
}

void ZEQRawCollPV::RemoveAll(int memoryHandling) {
  slots_.clear();
  if (memoryHandling == 1)
    slots_.shrink_to_fit();
}
