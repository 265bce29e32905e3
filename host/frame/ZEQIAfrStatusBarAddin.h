// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IAFR_STATUS_BAR_ADDIN_H
#define ZEQ_IAFR_STATUS_BAR_ADDIN_H

#include "ZEQBaseUnknown.h"

class ZEQCmdStarter;

extern const IID IID_ZEQIAfrStatusBarAddin;

/// What a module gives the status bar: headers, and the access that shows
/// them. The frame calls CreateHeaders before CreateStatusBarAccess.
class ZEQIAfrStatusBarAddin : public ZEQBaseUnknown {
public:
  ZEQIAfrStatusBarAddin() = default;
  ~ZEQIAfrStatusBarAddin() override = default;

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

  /// Creates the headers of the add-in; the frame owns them.
  virtual void CreateHeaders() = 0;
  /// A new access for the status bar, with one reference for the caller.
  virtual ZEQCmdStarter* CreateStatusBarAccess() = 0;

protected:
  void* FindInterface(const IID& iid) override;
};

#endif
