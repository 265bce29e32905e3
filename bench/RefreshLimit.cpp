// SPDX-License-Identifier: Apache-2.0
#include "RefreshLimit.h"

#include "BenchData.h"

#include <string_view>

namespace {
std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

using namespace std::string_view_literals;

// Lengths first: most names differ from most patterns in length already.
bool Contains(std::u16string_view name, std::u16string_view pattern) {
  return name.size() >= pattern.size() && name.find(pattern) != std::u16string_view::npos;
}
} // namespace

RefreshLimit::RefreshLimit(int selected) {
  auto make = [](const std::string& name, const char* type) {
    auto* component = new Component;
    component->type = new Type;
    component->type->modelerName = Widen(type);
    component->displayName = Widen(name);
    return component;
  };
  for (int i = 0; i < selected; ++i) {
    const bool last = selected > 1 && i == selected - 1;
    components_.push_back(make(BenchData::ComponentName(i),
                               last ? BenchData::RejectedType() : BenchData::AcceptedType(i)));
  }
  if (selected > 0)
    contexts_.push_back(make("Engine assembly 7", "AssemblyInstance"));
  lines_.push_back(u"Ready for selection");
}

RefreshLimit::~RefreshLimit() {
  ReleaseAll(components_);
  ReleaseAll(contexts_);
}

void RefreshLimit::Release(Type* type) {
  if (type->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete type;
}

void RefreshLimit::Release(Component* component) {
  if (component->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Release(component->type);
    delete component;
  }
}

void RefreshLimit::ReleaseAll(std::vector<Component*>& list) {
  for (Component* c : list)
    Release(c);
  list.clear();
  list.shrink_to_fit();
}

int RefreshLimit::Check(const Component* component) {
  Type* type = component->type;
  type->references.fetch_add(1, std::memory_order_relaxed);
  const std::u16string copy = type->modelerName; // as the host hands it out
  const std::u16string_view name = copy;
  int result = 0;
  if (name == u"Simulation"sv || name == u"SIMULATIONS"sv ||
      Contains(name, u"Simulation Activity"sv) || Contains(name, u"Simulation Category"sv) ||
      Contains(name, u"Simulation Document"sv) || Contains(name, u"Simulation Folder"sv) ||
      name.substr(0, 6) == u"ROQDEC"sv || name == u"OPHFLD_FOLDER_ROOT"sv ||
      name == u"OPHFLD_FOLDER_REF"sv || name == u"OPHCLG_LIBRARY"sv || name == u"OPHCLG_CLASS"sv)
    result = -1;
  Release(type);
  return result;
}

void RefreshLimit::Run() {
  const int loading = loadingStatus_;
  if (!loading)
    lines_.clear();
  if (promptStatus_ && !lines_.empty())
    lines_.pop_front();

  std::vector<Component*> components, contexts;
  for (Component* c : components_) {
    c->references.fetch_add(1, std::memory_order_relaxed);
    components.push_back(c);
  }
  for (Component* c : contexts_) {
    c->references.fetch_add(1, std::memory_order_relaxed);
    contexts.push_back(c);
  }
  bool rejected = false;
  for (std::size_t i = 0; i < components.size() && !rejected; ++i)
    rejected = Check(components[i]) < 0;
  for (std::size_t i = 0; i < contexts.size() && !rejected; ++i)
    rejected = Check(contexts[i]) < 0;
  if (rejected) {
    ReleaseAll(components);
    ReleaseAll(contexts);
  }

  const std::u16string multiSelection = u" element(s) selected";
  std::u16string summary;
  if (components.empty()) {
    summary = u"Ready for selection";
  } else if (components.size() == 1) {
    if (!contexts.empty())
      summary = contexts.front()->displayName;
    const std::u16string& name = components.front()->displayName;
    summary = summary.empty() ? name : summary + u"(" + name + u")";
  } else {
    summary = Widen(std::to_string(components.size())) + multiSelection;
  }
  ReleaseAll(components);
  ReleaseAll(contexts);

  lines_.push_front(std::move(summary));
  promptStatus_ = 1;
  loadingStatus_ = 1;
}
