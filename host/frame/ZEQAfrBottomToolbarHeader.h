// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_AFR_BOTTOM_TOOLBAR_HEADER_H
#define ZEQ_AFR_BOTTOM_TOOLBAR_HEADER_H

#include "ZEQAfrDialogCommandHeader.h"
#include "ZEQUnicodeString.h"

class ZEQAfrComboWrapper;

/// A header that owns a combo box in the status bar. Every header with the
/// same identifier, copies included, shares the status bar's one combo for
/// that identifier.
class ZEQAfrBottomToolbarHeader : public ZEQAfrDialogCommandHeader {
public:
  explicit ZEQAfrBottomToolbarHeader(const ZEQString& identifier);

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
  /// This class's resource file at level 0 or less; level n > 0 is the
  /// base's level n - 1.
  ZEQString GetResourceFile(int level) override;

  /// Asks the header to refill its combo; nothing here.
  virtual void RefreshCombo();
  /// The user edited the combo's text; nothing here.
  virtual void ComboEdited(ZEQUnicodeString& text);
  /// The user picked line `line`; nothing here.
  virtual void ComboSelected(int line);

  /// The combo of this header's identifier, or null when the status bar has
  /// none (no identifier, or the frame shows no combos).
  ZEQAfrComboWrapper* GetCombo();
  void SetComboIcon(int icon);
  /// Binds the combo to the command header named `identifier`.
  void SetHeader(const ZEQString& identifier);

  int GetComboIcon() const { return comboIcon_; }
  const ZEQString& GetHeader() const { return boundHeader_; }

protected:
  /// A copy of `original`, with its combo icon and bound header.
  explicit ZEQAfrBottomToolbarHeader(ZEQCommandHeader* original);

private:
  int comboIcon_ = 0;
  ZEQString boundHeader_;
};

#endif
