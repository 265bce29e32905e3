// SPDX-License-Identifier: Apache-2.0
#include "HistoryLineFinder.h"

#include "ComboView.h"
#include "ComponentRegistry.h"
#include "ComponentUuid.h"
#include "HistorySnapshot.h"
#include "ZEQApplicationFrame.h"
#include "ZEQFrmWindow.h"
#include "ZEQString.h"

// Resolves a history line in stages and returns what it has as soon as one fails. The role sets
// isHistory, the line's text gives the name, the stored entry leads to a component, and the
// windows are searched for one that shows it. A caller can thus get a name with no window; window
// and component are set together.
HostSession::HistoryLine HistoryLineFinder::Find(const ComboView& combo, int line,
                                                 const ComponentRegistry& components,
                                                 const std::vector<std::string>& windows) {
  HostSession::HistoryLine picked;
  if (combo.RoleOf(line) != ComboView::Role::History)
    return picked;
  picked.isHistory = true;
  const ComboView::Line& at = combo.lines[static_cast<std::size_t>(line)];
  const ZEQUnicodeString& shown = at.text;
  picked.name = ComboView::Utf8(shown);
  // The combo lists the stored history most recent first; one stored since
  // it was placed is found by its name, the most recent first.
  const std::vector<HistoryEntry> entries = HistorySnapshot::Take().Entries();
  // Counts back from the newest entry, which is stored last: with 5 entries, place 1 is index 3.
  // The name must match as well, since the history may have changed under the line.
  const std::size_t newest = static_cast<std::size_t>(at.history);
  const HistoryEntry* entry = nullptr;
  if (newest < entries.size() && entries[entries.size() - 1 - newest].name.View() == shown.View())
    entry = &entries[entries.size() - 1 - newest];
  for (auto it = entries.rbegin(); !entry && it != entries.rend(); ++it)
    if (it->name.View() == shown.View())
      entry = &*it;
  if (!entry)
    return picked;
  // A component's UUID is derived from its identifier.
  auto identify = [&components](const ZEQUnicodeString& uuid) {
    const std::string text = uuid.ConvertToString().Std();
    // The UUID is not turned back; each identifier's own is computed until one matches, and no
    // match gives "".
    for (const std::string& id : components.Ids())
      if (ComponentUuid(id) == text)
        return id;
    return std::string();
  };
  const std::string component = identify(entry->uuid);
  if (component.empty())
    return picked;
  for (const std::string& window : windows) {
    ZEQFrmWindow* frameWindow = ZEQApplicationFrame::Instance().FindWindow(window);
    // A window counts only if the frame finds it, it has an editor and it shows the component.
    if (!frameWindow || !frameWindow->GetEditor() || !components.Shows(window, component))
      continue;
    picked.window = window;
    picked.component = component;
    const std::string context = identify(entry->contextUuid);
    // A context this window does not show is left out, and the component still counts.
    if (!context.empty() && components.Shows(window, context))
      picked.context = context;
    break;
  }
  return picked;
}
