// SPDX-License-Identifier: Apache-2.0
#include "ComponentRegistry.h"

#include <algorithm>

#include "CommandError.h"
#include "TextEscaper.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmTypeTable.h"
#include "ZEQString.h"

// Keeps the session's components by identifier, with the order of definition beside them, and for
// each window its last selection and the identifiers it shows. Define draws types from the shared
// table, and lookups by identifier go through the component map. Selections and shown lists are
// stored without checking that their identifiers are defined. Clear empties all of these together.
ComponentRegistry::ComponentRegistry() : types_(std::make_unique<ZEQFrmTypeTable>()) {}
// Defined here because destroying the unique_ptr needs the complete ZEQFrmTypeTable, which the
// header only declares.
ComponentRegistry::~ComponentRegistry() = default;

void ComponentRegistry::Define(const std::string& id, const std::string& name,
                               const std::string* typeName, bool alias) {
  if (Has(id))
    throw CommandError("component " + TextEscaper::QuoteShortened(id) + " is already defined");
  // A null typeName gives a component without a type, which Describe reports as hasType false.
  ZEQFrmAdpType* type = typeName ? types_->Get(ZEQUnicodeString(typeName->c_str())) : nullptr;
  auto component = ZEQRefPtr<ZEQFrmPLMComponent>::Adopt(
      new ZEQFrmPLMComponent(ZEQUnicodeString(name.c_str()), type, alias));
  components_[id] = std::move(component);
  order_.push_back(id);
}

ZEQFrmPLMComponent* ComponentRegistry::Find(const std::string& id) const {
  auto found = components_.find(id);
  return found == components_.end() ? nullptr : found->second.get();
}

ComponentRegistry::Description ComponentRegistry::Describe(const std::string& id) const {
  Description description;
  const ZEQFrmPLMComponent* component = Find(id);
  if (!component)
    return description;
  description.name = component->DisplayName().ConvertToString().Std();
  if (ZEQFrmAdpType* type = component->Type()) {
    ZEQUnicodeString typeName;
    type->GetTypeModelerName(typeName);
    description.hasType = true;
    description.type = typeName.ConvertToString().Std();
  }
  return description;
}

void ComponentRegistry::SetSelection(const std::string& window, Selection selection) {
  selections_[window] = std::move(selection);
}

const ComponentRegistry::Selection&
ComponentRegistry::SelectionOf(const std::string& window) const {
  // Static, so that the reference returned for an unknown window outlives the call.
  static const Selection none;
  auto found = selections_.find(window);
  return found == selections_.end() ? none : found->second;
}

void ComponentRegistry::SetShown(const std::string& window, std::vector<std::string> ids) {
  // Shows uses a binary search, which would miss identifiers in an unsorted list.
  std::sort(ids.begin(), ids.end());
  shown_[window] = std::move(ids);
}

bool ComponentRegistry::Shows(const std::string& window, const std::string& id) const {
  auto found = shown_.find(window);
  return found != shown_.end() &&
         std::binary_search(found->second.begin(), found->second.end(), id);
}

void ComponentRegistry::Clear() {
  // Components go first, as they were built with pointers to types of the table cleared next.
  components_.clear();
  types_->Clear();
  order_.clear();
  selections_.clear();
  shown_.clear();
}
