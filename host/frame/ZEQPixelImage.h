// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PIXEL_IMAGE_H
#define ZEQ_PIXEL_IMAGE_H

#include <string>

/// An icon image the frame knows. The frame owns it.
class ZEQPixelImage {
public:
  ZEQPixelImage(std::string name, int size) : name_(std::move(name)), size_(size) {}
  const std::string& GetName() const { return name_; }
  int GetSize() const { return size_; }

private:
  std::string name_;
  int size_;
};

#endif
