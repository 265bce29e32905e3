// SPDX-License-Identifier: Apache-2.0
#include "ImpactCommand.h"

#include "ComponentUuid.h"
#include "ImpactHistory.h"
#include "ZEQResult.h"
#include "ZEQSysPreferenceRepository.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {
const char* const RepositoryName = "ROQImpactCombo";
const char* const HistoryBase = "MRUName";
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";

std::string Describe(const ZEQCommandItem& item) {
  std::string text = *item.displayName ? item.displayName : "(no name)";
  if (*item.contextIdentifier)
    text += std::string(" in ") + (*item.contextName ? item.contextName : "(no name)");
  return text;
}

HistoryEntry EntryOf(const ZEQCommandItem& item) {
  HistoryEntry entry;
  entry.name = item.displayName;
  entry.type = item.typeName;
  entry.uuid = ComponentUuid(item.identifier).c_str();
  if (*item.contextIdentifier) {
    entry.contextName = item.contextName;
    entry.contextUuid = ComponentUuid(item.contextIdentifier).c_str();
  }
  return entry;
}
} // namespace

std::string ImpactCommand::Summary(const ZEQCommandInput& input) {
  if (input.itemCount <= 0)
    return "nothing selected";
  std::string text =
      std::to_string(input.itemCount) + (input.itemCount == 1 ? " component: " : " components: ");
  for (int i = 0; i < input.itemCount; ++i) {
    if (i > 0)
      text += ", ";
    text += Describe(input.items[i]);
  }
  return text;
}

int ImpactCommand::Start(const ZEQCommandInput* input, ZEQCommandReport report, void* sink) {
  if (!input || !report)
    return E_FAIL;
  if (!input->argument || std::strcmp(input->argument, Argument) != 0) {
    std::string why = std::string("the impact command does not know the argument \"") +
                      (input->argument ? input->argument : "") + "\"";
    report(sink, ZEQCommandError, why.c_str());
    return E_FAIL;
  }
  report(sink, ZEQCommandOutput, ("impact: " + Summary(*input)).c_str());

  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName);
  if (!repository) {
    report(sink, ZEQCommandWarning, "no preference repository: the impact history is unchanged");
    return 0;
  }
  std::vector<HistoryEntry> entries;
  for (int i = 0; i < input->itemCount; ++i) {
    entries.push_back(EntryOf(input->items[i]));
    const ZEQCommandItem& item = input->items[i];
    // Told by place in the selection: the text itself is what is too long to show.
    const std::pair<const char*, const char*> fields[] = {
        {"name", item.displayName}, {"type", item.typeName}, {"context name", item.contextName}};
    for (const auto& field : fields)
      if (ImpactHistory::IsTooLong(ZEQUnicodeString(field.second)))
        report(sink, ZEQCommandWarning,
               (std::string("the ") + field.first + " of selected component " +
                std::to_string(i + 1) + " is longer than " +
                std::to_string(ImpactHistory::MaxFieldBytes) +
                " bytes; the history keeps its beginning")
                   .c_str());
  }
  // Read, changed and written in one go against what is stored when it is
  // written, so that another host's entries recorded meanwhile stay. The
  // entries are copied: a change the storage cannot take yet runs again at
  // the next save.
  auto refused = std::make_shared<bool>(false);
  repository->UpdatePreferences([entries, refused](ZEQSysPreferenceRepository& stored) {
    ImpactHistory history;
    history.Read(stored, HistoryBase);
    for (const HistoryEntry& entry : entries)
      history.Record(entry);
    *refused = !history.Write(stored, HistoryBase);
    // As any outside writer of the history: the next refresh of a combo
    // places the history again, with what was just recorded.
    const int reset = 0;
    stored.WritePreference(LoadingStatus, &reset, 1);
    stored.WritePreference(PromptStatus, &reset, 1);
  });
  if (*refused)
    report(sink, ZEQCommandWarning, "the preference repository refused the impact history");
  // A failed save warns by itself; the change is kept and made at the next save.
  return 0;
}
