// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TOOL_IDENTIFIERS_H
#define ZEQ_HOST_TOOL_IDENTIFIERS_H

/// The names under which the impact tool meets the host: what the session
/// looks up and what both front ends show. Said once, here.
struct ToolIdentifiers {
  /// The module library, as libNAME.so.
  static constexpr const char* Module = "ZEQImmToolbarImpact";
  /// The preference repository the combo keeps its history in.
  static constexpr const char* Repository = "ROQImpactCombo";
  /// The interface and late type the module registers its add-in under.
  static constexpr const char* AddinInterface = "ZEQIAfrStatusBarAddin";
  static constexpr const char* AddinLateType = "PLMToolbarImpact";
  /// The combo's header in the status bar.
  static constexpr const char* ComboHeader = "PLMToolbarImpactHdr";
  /// The header of the impact command.
  static constexpr const char* CommandHeader = "PLMToolbarImpact1";
  /// Set at start, the combo's first line clears the history.
  static constexpr const char* ClearHistoryVariable = "ROQNav_IG_ClearHistory";
};

#endif
