// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMPONENT_REGISTRY_H
#define ZEQ_HOST_COMPONENT_REGISTRY_H

#include "ZEQRefPtr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ZEQFrmPLMComponent;
class ZEQFrmTypeTable;

/// The PLM components a session defined, by identifier, and what each
/// window's editor was last told to select, by identifier too: the impact
/// command is handed the selection as the user made it.
class ComponentRegistry {
public:
  /// A component as a front end shows it.
  struct Description {
    std::string name;
    bool hasType = false;
    std::string type;
  };
  /// Component and context identifiers at the same places, "" for a null entry.
  struct Selection {
    std::vector<std::string> components;
    std::vector<std::string> contexts;
  };

  ComponentRegistry();
  ~ComponentRegistry();
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  /// Throws CommandError for an identifier already defined.
  void Define(const std::string& id, const std::string& name, const std::string* type, bool alias);
  /// Null for an unknown identifier.
  ZEQFrmPLMComponent* Find(const std::string& id) const;
  bool Has(const std::string& id) const { return components_.count(id) != 0; }
  Description Describe(const std::string& id) const;
  /// In the order they were defined.
  const std::vector<std::string>& Ids() const { return order_; }

  void SetSelection(const std::string& window, Selection selection);
  /// Empty for a window with none.
  const Selection& SelectionOf(const std::string& window) const;
  /// The components window `window` shows, which a history line's component
  /// is revealed in.
  void SetShown(const std::string& window, std::vector<std::string> ids);
  bool Shows(const std::string& window, const std::string& id) const;
  void ForgetWindow(const std::string& window) {
    selections_.erase(window);
    shown_.erase(window);
  }

  /// Drops every component and selection.
  void Clear();

private:
  // One object per modeler name, shared by the components; behind a pointer,
  // as the frame stays out of the session's headers.
  std::unique_ptr<ZEQFrmTypeTable> types_;
  std::map<std::string, ZEQRefPtr<ZEQFrmPLMComponent>> components_;
  std::vector<std::string> order_;
  std::map<std::string, Selection> selections_;           // by window name
  std::map<std::string, std::vector<std::string>> shown_; // by window name, sorted
};

#endif
