// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_IMPACT_TOOL_H
#define ZEQ_TESTS_IMPACT_TOOL_H

#include "ComponentSet.h"
#include "ZEQFrmEditor.h"

#include <string>
#include <vector>

class ZEQAfrComboWrapper;
class ZEQFrmWindow;
class ZEQPLMToolbarImpactAddin;
class ZEQPLMToolbarImpactBottomToolbarHeader;
class ZEQSysPreferenceRepository;

namespace zeq_test {

/// The impact tool in a host frame, for tests that drive it step by step.
/// Every step tolerates what a fault left behind: a null add-in, missing
/// headers, a window that could not be opened.
class ImpactTool {
public:
  ImpactTool() = default;
  /// Resets the frame first, so that module objects go before the add-in.
  ~ImpactTool();
  ImpactTool(const ImpactTool&) = delete;
  ImpactTool& operator=(const ImpactTool&) = delete;

  /// The add-in's construction routine; false when it gave null.
  bool CreateAddin();
  /// CreateHeaders and CreateStatusBarAccess, as the frame calls them.
  void Install();
  ZEQPLMToolbarImpactAddin* Addin() const { return addin_; }

  static ZEQPLMToolbarImpactBottomToolbarHeader* Prototype();
  /// Opens window `name` with a new editor; null when it could not be had.
  static ZEQFrmWindow* Open(const std::string& name,
                            ZEQFrmEditor::TopElement top = ZEQFrmEditor::TopElement::Selection,
                            bool withCSO = true);
  /// The combo header copy of `window`, or null.
  static ZEQPLMToolbarImpactBottomToolbarHeader* CopyFor(ZEQFrmWindow* window);

  static ZEQSysPreferenceRepository* Repository();
  /// Stores the names and types of group "MRUName" as an outside writer.
  static void StoreHistory(const std::string& names, const std::string& types);
  /// The stored text of `key`, or "(none)".
  static std::string Stored(const std::string& key);
  /// A status flag as stored, or -1 when it holds none.
  static int Flag(const char* key);
  static void SetFlag(const char* key, int value);

  static const ZEQAfrComboWrapper* Combo();
  /// The combo's lines, "*" marking the selected one, " [icon]" after a
  /// history line.
  static std::vector<std::string> Lines();

  ComponentSet parts;

private:
  ZEQPLMToolbarImpactAddin* addin_ = nullptr;
};

/// `text` as a parameterised test's name: letters and digits, '_' else.
std::string TestName(const std::string& text);

} // namespace zeq_test

#endif
