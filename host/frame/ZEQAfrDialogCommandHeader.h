// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_AFR_DIALOG_COMMAND_HEADER_H
#define ZEQ_AFR_DIALOG_COMMAND_HEADER_H

#include "ZEQCommandHeader.h"

/// A header whose command shows a dialog or control of the frame.
class ZEQAfrDialogCommandHeader : public ZEQCommandHeader {
public:
  explicit ZEQAfrDialogCommandHeader(const ZEQString& identifier);

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
  /// This class's resource file at level 0 or less; level n > 0 is the
  /// base's level n - 1.
  ZEQString GetResourceFile(int level) override;

protected:
  explicit ZEQAfrDialogCommandHeader(ZEQCommandHeader* original);
};

#endif
