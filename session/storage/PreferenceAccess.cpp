// SPDX-License-Identifier: Apache-2.0
#include "PreferenceAccess.h"

#include "TextEscaper.h"
#include "ToolIdentifiers.h"
#include "ZEQSysPreferenceRepository.h"

#include <vector>

template <class Action> void PreferenceAccess::WithRepository(Action action) {
  // The module must not see the repository while it is off; the host may.
  const char* name = ToolIdentifiers::Repository;
  if (!available_)
    ZEQSysPreferenceRepository::SetAvailable(name, true);
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository(name);
  if (!available_)
    ZEQSysPreferenceRepository::SetAvailable(name, false);
  if (repository)
    action(*repository);
}

void PreferenceAccess::SetAvailable(bool available) {
  available_ = available;
  ZEQSysPreferenceRepository::SetAvailable(ToolIdentifiers::Repository, available);
}

void PreferenceAccess::Write(const std::string& key, const std::string& text) {
  WithRepository([&](ZEQSysPreferenceRepository& repository) {
    ZEQUnicodeString value(text.c_str());
    repository.WritePreference(key.c_str(), &value);
    repository.SaveRepository(nullptr);
  });
}

void PreferenceAccess::Write(const std::string& key, int number) {
  WithRepository([&](ZEQSysPreferenceRepository& repository) {
    repository.WritePreference(key.c_str(), &number, 1);
    repository.SaveRepository(nullptr);
  });
}

std::string PreferenceAccess::Text() {
  std::string text;
  WithRepository([&](ZEQSysPreferenceRepository& repository) {
    for (const std::string& key : repository.GetKeys()) {
      const ZEQPreferenceValue* value = repository.Find(key);
      text += TextEscaper::Escape(key) + " = ";
      if (value->kind == ZEQPreferenceValue::Text) {
        // Quoted in place: a long text is encoded once and escaped once,
        // with no copy of either between.
        text += '"';
        text += TextEscaper::Escape(zeq_utf::EncodeUtf8(value->text.View()));
        text += '"';
      } else {
        for (std::size_t i = 0; i < value->integers.size(); ++i)
          text += (i ? " " : "") + std::to_string(value->integers[i]);
      }
      text += '\n';
    }
  });
  return text;
}

void PreferenceAccess::Save() {
  // Made against what is stored now, not at the end of the session, after
  // other hosts have recorded more.
  if (auto* repository = ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository))
    repository->SaveRepository(nullptr);
}

std::string PreferenceAccess::SaveAtEnd() {
  // Only a repository in use has anything to save: looking one up here would
  // read it for nothing, and wait for it while another program holds it.
  auto* repository = ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
  if (!repository || repository->SaveRepository(nullptr) == 1)
    return std::string();
  const std::string list = Unsaved();
  return "cannot save the preferences " + repository->StorageFailure() +
         "; not saved: " + (list.empty() ? std::string("(none)") : list);
}

namespace {
std::string KeyList(const std::vector<std::string>& keys) {
  const std::size_t shown = 8;
  std::string list;
  for (std::size_t i = 0; i < keys.size() && i < shown; ++i)
    list += (i ? ", " : "") + TextEscaper::Escape(keys[i]);
  if (keys.size() > shown)
    list += " and " + std::to_string(keys.size() - shown) + " more";
  return list;
}
} // namespace

std::string PreferenceAccess::Unsaved() {
  auto* repository = ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
  return repository ? KeyList(repository->UnsavedKeys()) : std::string();
}
