// SPDX-License-Identifier: Apache-2.0
#include "ZEQPathElement.h"

#include "HostMonitor.h"
#include "ZEQBaseUnknown.h"

// Keeps a list of counted elements with a cursor over it. Hold and Drop pair up around that list,
// and since nulls are filtered here, both call through the pointers unchecked.
ZEQPathElement::ZEQPathElement(const std::vector<ZEQBaseUnknown*>& elements) {
  for (ZEQBaseUnknown* e : elements)
    if (e)
      elements_.push_back(e);
  Hold();
}

// The cursor is copied too, so the copy continues iteration where the other stood.
ZEQPathElement::ZEQPathElement(const ZEQPathElement& other)
    : elements_(other.elements_), next_(other.next_) {
  HostMonitor::Report("ZEQPathElement::copy");
  Hold();
}

ZEQPathElement& ZEQPathElement::operator=(const ZEQPathElement& other) {
  if (this != &other) {
    // The copy takes its references before Drop releases the old ones, so an element in both paths
    // survives; after the swap it has nothing left to release.
    ZEQPathElement copy(other);
    Drop();
    elements_.swap(copy.elements_);
    next_ = copy.next_;
  }
  return *this;
}

ZEQPathElement::~ZEQPathElement() { Drop(); }

void ZEQPathElement::Hold() {
  for (ZEQBaseUnknown* e : elements_)
    e->AddRef();
}

void ZEQPathElement::Drop() {
  for (ZEQBaseUnknown* e : elements_)
    e->Release();
  elements_.clear();
}

int ZEQPathElement::GetSize() const {
  HostMonitor::Report("ZEQPathElement::GetSize");
  return static_cast<int>(elements_.size());
}

void ZEQPathElement::InitToTopElement() {
  HostMonitor::Report("ZEQPathElement::InitToTopElement");
  next_ = 0;
}

ZEQBaseUnknown* ZEQPathElement::NextChildElement() {
  HostMonitor::Report("ZEQPathElement::NextChildElement");
  return next_ < elements_.size() ? elements_[next_++] : nullptr;
}
