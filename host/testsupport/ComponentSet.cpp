// SPDX-License-Identifier: Apache-2.0
#include "ComponentSet.h"

#include "ZEQFrmAdpType.h"
#include "ZEQFrmPLMComponent.h"

#include <cassert>

namespace zeq_test {

// Gives up the set's own references while `types_` still exists, since members are destroyed after
// this body.
ComponentSet::~ComponentSet() {
  for (auto& entry : components_)
    entry.second->Release();
}

ZEQFrmPLMComponent* ComponentSet::Add(const std::string& id, const std::string& name,
                                      const char* modelerName, bool withAlias) {
  ZEQFrmAdpType* type = modelerName ? types_.Get(ZEQUnicodeString(modelerName)) : nullptr;
  auto* component = new ZEQFrmPLMComponent(ZEQUnicodeString(name.c_str()), type, withAlias);
  // A new id gets a null slot here. Reusing an id releases the component it had, so a pointer from
  // the earlier Add needs its own reference to stay valid.
  auto& slot = components_[id];
  if (slot)
    slot->Release();
  slot = component;
  return component;
}

ZEQFrmPLMComponent* ComponentSet::operator[](const std::string& id) const {
  auto found = components_.find(id);
  assert(found != components_.end());
  return found->second;
}

long ComponentSet::ExtraReferences(const std::string& id) const {
  // Converted to a signed type before the set's own reference is taken off; a count of 3 gives 2.
  return static_cast<long>((*this)[id]->GetReferenceCount()) - 1;
}

} // namespace zeq_test
