// SPDX-License-Identifier: Apache-2.0
#include "ImpactComboStore.h"

#include "ZEQListValZEQUnicodeString.h"
#include "ZEQResult.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQToken.h"
#include "ZEQUnicodeString.h"

#include <array>

namespace {
// Keeps a history as five parallel preferences, each a text of entries joined by slashes, along
// with two integer flags. Each operation on stored values fetches the repository anew and returns
// 0 without doing anything more when there is none. Clearing writes empty texts, which reading
// skips, so a cleared group adds no entries. Nothing here calls SaveRepository.
const char* const RepositoryName = "ROQImpactCombo";

ZEQSysPreferenceRepository* Repository() {
  return ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName);
}

/// The five keys of a group, in their fixed order.
std::array<ZEQUnicodeString, 5> GroupKeys(const ZEQUnicodeString& base) {
  // The base itself is the first key: MRUName gives MRUName, MRUNameTYPE, MRUNameUUID and so on.
  // ReadHistoryLists depends on this order.
  return {base, base + "TYPE", base + "UUID", base + "ContextName", base + "ContextUUID"};
}

int ReadFlag(const char* key, int& value) {
  // Set first, so the caller sees 0 and not an old value when there is no repository.
  value = 0;
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return 0;
  return repository->ReadPreference(key, &value, 1) == 1 ? 0 : E_FAIL;
}

int WriteFlag(const char* key, int& value) {
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return 0;
  return repository->WritePreference(key, &value, 1) == 1 ? 0 : E_FAIL;
}
} // namespace

int ClearHistoryGroup(const ZEQUnicodeString& base) {
  std::array<ZEQUnicodeString, 5> keys = GroupKeys(base);
  ZEQUnicodeString empty("");
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return 0;
  // The results of the writes are not looked at, so the function returns 0 whatever they say.
  for (const ZEQUnicodeString& key : keys)
    repository->WritePreference(key.ConvertToChar(), &empty);
  return 0;
}

int GetHistoryBaseKey(ZEQUnicodeString& base) {
  base = "MRUName";
  return 0;
}

int ReadHistoryLists(ZEQListValZEQUnicodeString& names, ZEQListValZEQUnicodeString& types,
                     ZEQListValZEQUnicodeString& uuids, ZEQListValZEQUnicodeString& contextNames,
                     ZEQListValZEQUnicodeString& contextUuids, const ZEQUnicodeString& base) {
  std::array<ZEQUnicodeString, 5> keys = GroupKeys(base);
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return 0;
  const ZEQUnicodeChar slash = u'/';
  ZEQUnicodeString separator(&slash, 1);
  // Must stay in the order of GroupKeys, as the same index picks the key and its list.
  ZEQListValZEQUnicodeString* lists[5] = {&names, &types, &uuids, &contextNames, &contextUuids};
  for (int k = 0; k < 5; ++k) {
    ZEQUnicodeString value;
    // Skips this list only, so the five may end up with different lengths. Entries already in a
    // list stay, as new ones are appended.
    if (repository->ReadPreference(keys[k].ConvertToChar(), &value) != 1 ||
        value.GetLengthInChar() <= 0)
      continue;
    ZEQToken token(value, 0);
    ZEQUnicodeString piece = token.GetNextToken(separator, nullptr);
    while (piece.GetLengthInChar() > 0) {
      // The moved-from piece is assigned again before the loop condition reads it. "Pump/Valve"
      // appends Pump, then Valve; the empty piece after that ends the loop.
      lists[k]->Append(std::move(piece));
      piece = token.GetNextToken(separator, nullptr);
    }
  }
  return 0;
}

int ReadLoadingStatus(int& value) { return ReadFlag("LoadingStatus", value); }
int ReadPromptStatus(int& value) { return ReadFlag("PromptStatus", value); }
int WriteLoadingStatus(int& value) { return WriteFlag("LoadingStatus", value); }
int WritePromptStatus(int& value) { return WriteFlag("PromptStatus", value); }
