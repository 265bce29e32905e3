// SPDX-License-Identifier: Apache-2.0
#include "RefreshLimit.h"

#include "ZEQFrmAdpType.h"
#include "ZEQFrmPLMComponent.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {
using namespace std::string_view_literals;

// Lengths first: most names differ from most patterns in length already.
// A name held a byte per unit (all of the benchmark's) is compared as a byte
// string; one held as UTF-16 unit by unit, so that the limit is right for
// any name.
bool Is(std::string_view name, std::string_view pattern) { return name == pattern; }
bool Contains(std::string_view name, std::string_view pattern) {
  return name.size() >= pattern.size() && name.find(pattern) != std::string_view::npos;
}
// The sizes must be compared first: this form of std::equal reads as many units from `name` as the
// pattern has, and would run past a shorter name.
bool Is(std::u16string_view name, std::string_view pattern) {
  return name.size() == pattern.size() && std::equal(pattern.begin(), pattern.end(), name.begin());
}
bool Contains(std::u16string_view name, std::string_view pattern) {
  return name.size() >= pattern.size() &&
         std::search(name.begin(), name.end(), pattern.begin(), pattern.end()) != name.end();
}

// Works for both view types through the overloads above. substr cuts short names without throwing,
// so comparing the first six units is a prefix test: "ROQ" stays "ROQ" and does not match.
template <class Name> bool RejectsName(Name name) {
  return Is(name, "Simulation"sv) || Is(name, "SIMULATIONS"sv) ||
         Contains(name, "Simulation Activity"sv) || Contains(name, "Simulation Category"sv) ||
         Contains(name, "Simulation Document"sv) || Contains(name, "Simulation Folder"sv) ||
         Is(name.substr(0, 6), "ROQDEC"sv) || Is(name, "OPHFLD_FOLDER_ROOT"sv) ||
         Is(name, "OPHFLD_FOLDER_REF"sv) || Is(name, "OPHCLG_LIBRARY"sv) ||
         Is(name, "OPHCLG_CLASS"sv);
}

// A null Latin1Units() selects the UTF-16 reading. Neither view copies the text, so the name's
// owner must stay alive during the call.
bool RejectsName(ZEQUnicodeView name) {
  if (const unsigned char* bytes = name.Latin1Units())
    return RejectsName(std::string_view(reinterpret_cast<const char*>(bytes), name.size()));
  return RejectsName(std::u16string_view(name.Utf16Units(), name.size()));
}

constexpr std::uintptr_t LineBytes = 64;

void AddLines(std::set<std::uintptr_t>& lines, const void* begin, std::size_t bytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(begin) / LineBytes;
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + (bytes ? bytes - 1 : 0)) / LineBytes;
  for (std::uintptr_t line = first; line <= last; ++line)
    lines.insert(line);
}
} // namespace

RefreshLimit::RefreshLimit(const std::vector<ZEQFrmPLMComponent*>& components,
                           const std::vector<ZEQFrmPLMComponent*>& contexts)
    : components_(components), contexts_(contexts) {
  // The seed line makes Summary() valid before the first Run. With the initial flags the first Run
  // neither clears nor pops, so the seed stays behind the summary, and later runs swap only the
  // front line.
  lines_.push_back(ZEQUnicodeString("Ready for selection"));
}

// `component` must not be null; one without a type is accepted.
bool RefreshLimit::Rejects(ZEQFrmPLMComponent* component) {
  ZEQFrmAdpType* type = component->Type();
  if (!type)
    return false;
  type->AddRef(); // the handle the host hands out
  const bool rejected = RejectsName(type->ModelerName().View());
  type->Release();
  return rejected;
}

void RefreshLimit::Run() {
  if (!loadingStatus_)
    lines_.clear();
  // Takes off the summary that the previous Run pushed to the front.
  if (promptStatus_ && !lines_.empty())
    lines_.pop_front();

  // The selection handed out: one list, each entry holding a reference.
  std::vector<ZEQFrmPLMComponent*> list;
  list.reserve(components_.size() + contexts_.size());
  // Components go in before contexts, so the first context is at index components_.size().
  for (const auto* from : {&components_, &contexts_})
    for (ZEQFrmPLMComponent* c : *from) {
      c->AddRef();
      list.push_back(c);
    }
  bool rejected = false;
  for (std::size_t i = 0; i < list.size() && !rejected; ++i)
    rejected = Rejects(list[i]);
  // A rejection only sets the count to 0; the list keeps its entries, and the release loop below
  // still returns every reference.
  const std::size_t n = rejected ? 0 : components_.size();

  static const ZEQUnicodeString ready("Ready for selection");
  static const ZEQUnicodeString multiSelection(" element(s) selected");
  ZEQUnicodeString summary;
  if (n == 0) {
    summary = ready;
  } else if (n == 1) {
    // The reference stays valid after the release loop because the caller keeps the objects alive.
    // With one component the first context is list[1], giving for example "Root(Part)".
    const ZEQUnicodeString& name = list.front()->DisplayName();
    summary = contexts_.empty() ? name : list[components_.size()]->DisplayName() + "(" + name + ")";
  } else {
    summary = ZEQUnicodeString(std::to_string(n).c_str()) + multiSelection;
  }
  for (ZEQFrmPLMComponent* c : list)
    c->Release();

  lines_.push_front(std::move(summary));
  // Both flags are now 1, so the next Run keeps the lines and replaces just the front one.
  promptStatus_ = 1;
  loadingStatus_ = 1;
}

std::size_t RefreshLimit::BytesTouched() const {
  // A set, so that types and names shared by several components are counted once.
  std::set<std::uintptr_t> lines;
  for (const auto* from : {&components_, &contexts_}) {
    AddLines(lines, from->data(), from->size() * sizeof(void*)); // the frame's selection
    for (const ZEQFrmPLMComponent* c : *from) {
      // An object that does not start on a 64-byte boundary adds two lines.
      AddLines(lines, c, LineBytes); // count, interface pointer and type pointer
      if (const ZEQFrmAdpType* type = c->Type()) {
        AddLines(lines, type, LineBytes);
        const ZEQUnicodeView name = type->ModelerName().View();
        AddLines(lines, name.data(), name.size() * (name.IsLatin1() ? 1 : sizeof(char16_t)));
      }
    }
  }
  // The list handed out is as long as the selection.
  const std::size_t listLines =
      ((components_.size() + contexts_.size()) * sizeof(void*) + LineBytes - 1) / LineBytes;
  // The list's bytes were rounded up to whole lines: nine 8-byte pointers take 72 bytes, hence two
  // lines or 128 bytes.
  return (lines.size() + listLines) * LineBytes;
}
