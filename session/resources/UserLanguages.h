// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_USER_LANGUAGES_H
#define ZEQ_HOST_USER_LANGUAGES_H

#include <functional>
#include <string>
#include <vector>

/// The languages the user asks for, most wanted first, as names of the
/// resource folders that may hold their texts.
class UserLanguages {
public:
  /// Reads a variable; null when it is not set.
  using Lookup = std::function<const char*(const char*)>;

  /// From the first set, non-empty variable of LANGUAGE (a ':'-separated
  /// list), LC_ALL, LC_MESSAGES and LANG. Each entry such as "fr_CA.UTF-8"
  /// gives "fr_CA" then "fr"; "C" and "POSIX" stand for no language; entries
  /// that are not of letters, digits, '_' and '-' are dropped, so no entry can
  /// climb out of the resource folder. No duplicates.
  static std::vector<std::string> FromEnvironment(const Lookup& lookup);
  /// The same, from the process environment.
  static std::vector<std::string> FromEnvironment();
};

#endif
