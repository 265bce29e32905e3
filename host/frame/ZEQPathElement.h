// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PATH_ELEMENT_H
#define ZEQ_PATH_ELEMENT_H

#include <cstddef>
#include <vector>

class ZEQBaseUnknown;

/// A path of objects from a top element down. A path holds one reference
/// to each element; a copy holds its own. Iteration hands elements out
/// without a reference.
class ZEQPathElement {
public:
  ZEQPathElement() = default;
  /// Null elements are left out.
  explicit ZEQPathElement(const std::vector<ZEQBaseUnknown*>& elements);
  ZEQPathElement(const ZEQPathElement& other);
  ZEQPathElement& operator=(const ZEQPathElement& other);
  ~ZEQPathElement();

  /// The number of elements; 0 for an empty path.
  int GetSize() const;
  /// Restarts iteration at the top element.
  void InitToTopElement();
  /// The next element from the top, or null after the last.
  ZEQBaseUnknown* NextChildElement();

private:
  void Hold();
  void Drop();
  std::vector<ZEQBaseUnknown*> elements_;
  std::size_t next_ = 0;
};

#endif
