// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CMD_STARTER_H
#define ZEQ_CMD_STARTER_H

#include "ZEQCmdAccess.h"

/// An access that starts the command of the header it names.
class ZEQCmdStarter : public ZEQCmdAccess {
public:
  explicit ZEQCmdStarter(const ZEQString& name) : ZEQCmdAccess("ZEQCmdStarter", name) {}

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
};

#endif
