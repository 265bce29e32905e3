// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_COMPONENT_SET_H
#define ZEQ_TEST_COMPONENT_SET_H

#include "ZEQFrmTypeTable.h"

#include <map>
#include <string>

class ZEQFrmPLMComponent;

namespace zeq_test {

/// PLM components by name, for building selections. The set holds one
/// reference to each and releases them when destroyed. Components of one
/// modeler name share one type object, as in the frame.
class ComponentSet {
public:
  ComponentSet() = default;
  ~ComponentSet();
  ComponentSet(const ComponentSet&) = delete;
  ComponentSet& operator=(const ComponentSet&) = delete;

  /// Makes component `id` with display name `name`; `modelerName` null
  /// gives it no type; `withAlias` false makes it lack ZEQIAlias.
  ZEQFrmPLMComponent* Add(const std::string& id, const std::string& name,
                          const char* modelerName = "Part", bool withAlias = true);
  /// The component `id`; the test fails an assertion when it is unknown.
  ZEQFrmPLMComponent* operator[](const std::string& id) const;
  /// The number of references held on `id` beyond the set's own.
  long ExtraReferences(const std::string& id) const;

private:
  ZEQFrmTypeTable types_; // outlives the components, which hold their own references
  std::map<std::string, ZEQFrmPLMComponent*> components_;
};

} // namespace zeq_test

#endif
