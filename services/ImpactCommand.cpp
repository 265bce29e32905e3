#include "ImpactCommand.h"

#include "ComponentUuid.h"
#include "ImpactHistory.h"
#include "ZEQResult.h"
#include "ZEQSysPreferenceRepository.h"

#include <cstring>

namespace {
const char* const RepositoryName = "ROQImpactCombo";
const char* const HistoryBase = "MRUName";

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
  ImpactHistory history;
  history.Read(*repository, HistoryBase);
  for (int i = 0; i < input->itemCount; ++i)
    history.Record(EntryOf(input->items[i]));
  if (!history.Write(*repository, HistoryBase))
    report(sink, ZEQCommandWarning, "the preference repository refused the impact history");
  // A failed save warns by itself and is tried again at the next save.
  repository->SaveRepository(nullptr);
  return 0;
}
