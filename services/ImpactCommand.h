// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SERVICES_IMPACT_COMMAND_H
#define ZEQ_SERVICES_IMPACT_COMMAND_H

#include "ZEQCommandLibrary.h"

#include <string>

/// The command class "ZEQImmImpactAddInLMCmd": analyses the impact of the
/// selected components, then records each of them in the history group
/// "MRUName" of the repository "ROQImpactCombo", against what is stored at
/// that moment, and resets the flags "LoadingStatus" and "PromptStatus" so
/// that the combo shows the new history at its next refresh.
class ImpactCommand {
public:
  /// The argument the command works with; any other is refused.
  static constexpr const char* Argument = "PLMImpactsOn";

  /// The command's start routine (see ZEQCommandStart). Reports one output
  /// line, "impact: " and a summary of what it analyses. Without the
  /// repository it records nothing and warns.
  static int Start(const ZEQCommandInput* input, ZEQCommandReport report, void* sink);

  /// The summary of `input`: "nothing selected", or the count and the names
  /// ("2 components: Bolt in Engine, Shaft").
  static std::string Summary(const ZEQCommandInput& input);
};

#endif
