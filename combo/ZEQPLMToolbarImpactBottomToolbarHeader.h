// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PLM_TOOLBAR_IMPACT_BOTTOM_TOOLBAR_HEADER_H
#define ZEQ_PLM_TOOLBAR_IMPACT_BOTTOM_TOOLBAR_HEADER_H

#include "MetaClassCache.h"
#include "ZEQAfrBottomToolbarHeader.h"

class ZEQAfrComboWrapper;
class ZEQCSO;
class ZEQFrmWindow;
class ZEQIImmExtendedSelection;
class ZEQIPLMComponent;
class ZEQListPtrZEQIPLMComponent;
class ZEQNotification;

/// The bottom-toolbar header that owns the impact combo.
///
/// Constructed by identifier it is the prototype: it resets the shared
/// status flags and binds to nothing. A copy binds itself to the editor its
/// host base holds: the extended selection of the editor's top path
/// element, the editor's CSO and the current window, each only as far as
/// the editor offers them; it then follows CSO changes and the activation
/// and deletion of its window, and refreshes the combo on each.
class ZEQPLMToolbarImpactBottomToolbarHeader : public ZEQAfrBottomToolbarHeader {
public:
  /// The prototype: sets SummaryLineIndex from "ROQNav_IG_ClearHistory",
  /// writes 0 into both flags, and empties "NoHost" and "MultiSelection"
  /// when the repository exists.
  explicit ZEQPLMToolbarImpactBottomToolbarHeader(const ZEQString& identifier);
  /// Saves the repository and releases the extended selection.
  ~ZEQPLMToolbarImpactBottomToolbarHeader() override;

  ZEQMetaClass* GetMetaObject() const override;
  ZEQClassIdentity GetClassIdentity() const override;
  int IsAKindOf(const char* className) const override;

  /// A copy bound to the editor of its host base; null without memory.
  ZEQCommandHeader* Clone() override;
  /// "ZEQPLMToolbarImpactBottomToolbarHeader" at level 0 or less; level
  /// n > 0 is the host base's level n - 1.
  ZEQString GetResourceFile(int level) override;
  const char* GetFrameworkName() override;
  /// Refills the combo with the current selection.
  void RefreshCombo() override;
  /// Line 0, while the clear-history line is enabled and the repository
  /// exists, empties the history and refills the combo; anything else does
  /// nothing.
  void ComboSelected(int line) override;

  /// The class's meta-class, created on first demand; null while the
  /// modeler refuses. Once created it is one unlocked read.
  static ZEQMetaClass* MetaObject() {
    ZEQMetaClass* meta = MetaClass.Cached();
    return meta ? meta : CreateMetaObject();
  }

  void CSOChangedCB(const char* event, void* sender, ZEQNotification* notification, void* data,
                    int callbackId);
  void WindowActivatedCB(const char* event, void* sender, ZEQNotification* notification, void* data,
                         int callbackId);
  void WindowDeletedCB(const char* event, void* sender, ZEQNotification* notification, void* data,
                       int callbackId);

  /// Refills the combo: the clear-history lines when enabled, the summary
  /// of the selection (none when `ignoreSelection` is not 0 or the header
  /// has no extended selection), and the history on the first refresh after
  /// the flags were reset. Does nothing and returns 0 without a combo.
  int UpdateCombo(int ignoreSelection);

  /// Judges one selected component by the modeler name of its type: 1 when
  /// there is nothing to judge (null, or no type), 0 accepted, E_FAIL
  /// rejected. The entry's reference is neither taken nor given up.
  int CheckComponent(ZEQIPLMComponent*& component);

  ZEQCSO* BoundCSO() const { return CSO; }
  ZEQFrmWindow* BoundWindow() const { return CurrentWindow; }
  ZEQIImmExtendedSelection* BoundSelection() const { return ExtendedSelection; }

protected:
  /// Binding: see the class comment.
  explicit ZEQPLMToolbarImpactBottomToolbarHeader(ZEQCommandHeader* original);

private:
  static ZEQMetaClass* CreateMetaObject();
  static inline MetaClassCache MetaClass;
  void Bind();
  int FormSingleSummary(const ZEQListPtrZEQIPLMComponent& components,
                        const ZEQListPtrZEQIPLMComponent& contexts,
                        const ZEQUnicodeString& multiSelectionText, ZEQUnicodeString& summary,
                        int& produced);
  void PlaceHistory(ZEQAfrComboWrapper& combo, int& result);

  ZEQCSO* CSO;                                 ///< borrowed publisher, never dereferenced
  ZEQFrmWindow* CurrentWindow;                 ///< borrowed, an identity only
  ZEQIImmExtendedSelection* ExtendedSelection; ///< one reference, released at destruction
};

#endif
