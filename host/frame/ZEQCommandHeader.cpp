// SPDX-License-Identifier: Apache-2.0
#include "ZEQCommandHeader.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQFrmEditor.h"

#include <algorithm>

namespace {
// Keeps command headers and a process-wide list of those that have an identifier, through which
// Find resolves a name. A header joins the list when constructed with an identifier or when SetID
// first gives it one, and leaves it on destruction. Copies stay outside the list and take their
// editor from the innermost open CopyScope. StartCommand hands the header to the one launcher
// shared by all.
struct Headers {
  std::vector<ZEQCommandHeader*> owned; // oldest first
  ZEQCommandHeader::Launcher launcher;
  ZEQFrmEditor* editorForCopies = nullptr;
};

Headers& All() {
  static Headers* all = new Headers;
  return *all;
}
} // namespace

ZEQCommandHeader::ZEQCommandHeader() { HostMonitor::Report("ZEQCommandHeader()"); }

ZEQCommandHeader::ZEQCommandHeader(const ZEQString& identifier, const ZEQString& library,
                                   const ZEQString& commandClass, void* argument, int state)
    : identifier_(identifier), library_(library), commandClass_(commandClass), state_(state) {
  HostMonitor::Report("ZEQCommandHeader(identifier)", [&] {
    return std::vector<std::string>{identifier.Std(), library.Std(), commandClass.Std(),
                                    argument ? "set" : "null", std::to_string(state)};
  });
  // The untyped argument is read as a C string, so it must point to null-terminated text.
  if (argument)
    argument_ = ZEQString(static_cast<const char*>(argument));
  Own();
}

// A null original still gives a copy with an editor, but with no identifier. Outside any CopyScope
// the editor is null.
ZEQCommandHeader::ZEQCommandHeader(ZEQCommandHeader* original)
    : editor_(All().editorForCopies), isCopy_(true) {
  HostMonitor::Report("ZEQCommandHeader(copy)");
  if (!original)
    return;
  identifier_ = original->identifier_;
  library_ = original->library_;
  commandClass_ = original->commandClass_;
  argument_ = original->argument_;
  state_ = original->state_;
  availabilityMask_ = original->availabilityMask_;
  availabilityState_ = original->availabilityState_;
}

ZEQCommandHeader::~ZEQCommandHeader() {
  if (!owned_)
    return;
  auto& owned = All().owned;
  owned.erase(std::remove(owned.begin(), owned.end(), this), owned.end());
}

void ZEQCommandHeader::Own() {
  // An unnamed header waits for SetID, and owned_ keeps one from being listed twice. No reference
  // is added here although DestroyOwnedHeaders releases one, so the list takes over the creator's.
  if (identifier_.IsEmpty() || owned_)
    return;
  All().owned.push_back(this);
  owned_ = true;
}

int ZEQCommandHeader::GetVisibility() const { return 1; }
ZEQString ZEQCommandHeader::GetLongHelpIconName() { return ZEQString(); }

ZEQString ZEQCommandHeader::GetResourceFile(int level) {
  HostMonitor::Report("ZEQCommandHeader::GetResourceFile",
                      [&] { return std::vector<std::string>{std::to_string(level)}; });
  return level <= 0 ? ZEQString("ZEQCommandHeader") : ZEQString();
}

ZEQString ZEQCommandHeader::GetResourceValue(const ZEQString&) { return ZEQString(); }
void ZEQCommandHeader::ActivateCB() {}
void ZEQCommandHeader::DeactivateCB() {}
const char* ZEQCommandHeader::GetFrameworkName() { return "ZEQFrame"; }
void ZEQCommandHeader::LogicalBirth() {}

void ZEQCommandHeader::SetArgument(const ZEQString& argument) {
  HostMonitor::Report("ZEQCommandHeader::SetArgument",
                      [&] { return std::vector<std::string>{argument.Std()}; });
  argument_ = argument;
}

void ZEQCommandHeader::SetAvailability(unsigned int mask, ZEQFrmState state) {
  HostMonitor::Report("ZEQCommandHeader::SetAvailability", [&] {
    return std::vector<std::string>{std::to_string(mask), std::to_string(state)};
  });
  availabilityMask_ = mask;
  availabilityState_ = state;
}

void ZEQCommandHeader::SetID(const ZEQString& identifier) {
  // An identifier is given once: a second call changes nothing, and a copy keeps what its original
  // had.
  if (!identifier_.IsEmpty() || isCopy_)
    return;
  identifier_ = identifier;
  Own();
}

int ZEQCommandHeader::StartCommand() {
  Launcher& launcher = All().launcher;
  // Without a launcher the command fails with E_FAIL.
  return launcher ? launcher(*this) : E_FAIL;
}

ZEQCommandHeader* ZEQCommandHeader::Find(const char* identifier) {
  if (!identifier)
    return nullptr;
  auto& owned = All().owned;
  // Searched from the newest, so of two headers with the same identifier the later one answers;
  // once it is destroyed, the earlier is found again.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if ((*it)->identifier_ == identifier)
      return *it;
  return nullptr;
}

std::vector<ZEQCommandHeader*> ZEQCommandHeader::OwnedHeaders() { return All().owned; }

void ZEQCommandHeader::DestroyOwnedHeaders() {
  auto& owned = All().owned;
  while (!owned.empty()) {
    // The header leaves the list and loses its mark before Release, so its destructor does not
    // search the list. Reading back() afresh on each pass also lets a destructor remove other
    // headers.
    ZEQCommandHeader* newest = owned.back();
    owned.pop_back();
    newest->owned_ = false;
    newest->Release();
  }
}

void ZEQCommandHeader::SetLauncher(Launcher launcher) { All().launcher = std::move(launcher); }

// Scopes nest: with one for editor A open, an inner one for B makes copies for B, and its end
// brings A back. They must therefore close in reverse order of opening.
ZEQCommandHeader::CopyScope::CopyScope(ZEQFrmEditor* editor) : previous_(All().editorForCopies) {
  All().editorForCopies = editor;
}

ZEQCommandHeader::CopyScope::~CopyScope() { All().editorForCopies = previous_; }

ZEQMetaClass* ZEQCommandHeader::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQCommandHeader", TypeOfClassImplementation,
                        &ZEQEventSubscriber::MetaObject, sizeof(ZEQCommandHeader));
}
