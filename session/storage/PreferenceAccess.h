// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_PREFERENCE_ACCESS_H
#define ZEQ_HOST_PREFERENCE_ACCESS_H

#include <string>

/// The host's own hand on the tool's preference repository: whether the
/// module may see it, writing into it as an outside writer, listing it,
/// and the saves the session makes.
class PreferenceAccess {
public:
  /// Makes the repository exist for the module, or not. The host sees it
  /// either way.
  void SetAvailable(bool available);
  /// Writes one value and saves it.
  void Write(const std::string& key, const std::string& text);
  void Write(const std::string& key, int number);
  /// Every key and its value, one "KEY = VALUE" line each, in byte order.
  std::string Text();
  /// Saves what the tool changed, against what is stored now.
  void Save();
  /// The session's last save, after the tool is gone: one line telling
  /// which keys could not be saved, where and why; empty when all were.
  static std::string SaveAtEnd();
  /// The keys changed and not saved yet, for a message: "KEY, KEY" (the
  /// first eight, then "and N more"); empty when every change is saved.
  static std::string Unsaved();

private:
  /// Runs `action` on the repository whether or not the module may see it.
  template <class Action> void WithRepository(Action action);

  bool available_ = true;
};

#endif
