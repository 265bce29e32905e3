// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CMD_ACCESS_H
#define ZEQ_CMD_ACCESS_H

#include "ZEQBaseUnknown.h"
#include "ZEQString.h"

/// An entry of the frame's menus, toolbars or status bar.
class ZEQCmdAccess : public ZEQBaseUnknown {
public:
  ZEQCmdAccess(const ZEQString& accessClass, const ZEQString& name)
      : accessClass_(accessClass), name_(name) {}

  const ZEQString& GetAccessClass() const { return accessClass_; }
  const ZEQString& GetName() const { return name_; }
  /// The identifier of the header the access runs, empty for none.
  const ZEQString& GetCommand() const { return command_; }
  void SetCommand(const ZEQString& headerIdentifier) { command_ = headerIdentifier; }

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

private:
  ZEQString accessClass_;
  ZEQString name_;
  ZEQString command_;
};

#endif
