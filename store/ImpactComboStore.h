// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IMPACT_COMBO_STORE_H
#define ZEQ_IMPACT_COMBO_STORE_H

class ZEQUnicodeString;
class ZEQListValZEQUnicodeString;

// The impact combo's keys in the preference repository "ROQImpactCombo":
// history groups of five '/'-separated lists under a base key B (B, B+"TYPE",
// B+"UUID", B+"ContextName", B+"ContextUUID"), and the integer flags
// "LoadingStatus" and "PromptStatus". Each function looks the repository up
// anew; without one it touches nothing and returns 0.

/// Writes "" under the five keys of group `base`, in key order; refused
/// writes do not stop the others. Always 0.
int ClearHistoryGroup(const ZEQUnicodeString& base);

/// Sets `base` to "MRUName", the group the combo shows. Always 0.
int GetHistoryBaseKey(ZEQUnicodeString& base);

/// Appends the entries of group `base` to the five lists, each read on its
/// own. A key that cannot be read or is empty leaves its list as it was;
/// the first empty piece ends a list. Always 0.
int ReadHistoryLists(ZEQListValZEQUnicodeString& names, ZEQListValZEQUnicodeString& types,
                     ZEQListValZEQUnicodeString& uuids, ZEQListValZEQUnicodeString& contextNames,
                     ZEQListValZEQUnicodeString& contextUuids, const ZEQUnicodeString& base);

/// Reads a flag into `value` (0 first, and 0 without a repository).
/// 0, or E_FAIL when the repository refused the read.
int ReadLoadingStatus(int& value);
int ReadPromptStatus(int& value);

/// Stores `value` in a flag. 0, or E_FAIL when the repository refused.
int WriteLoadingStatus(int& value);
int WritePromptStatus(int& value);

#endif
