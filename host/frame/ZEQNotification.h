// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_NOTIFICATION_H
#define ZEQ_NOTIFICATION_H

#include "ZEQBaseUnknown.h"

/// What a publisher hands its subscribers with an event.
class ZEQNotification : public ZEQBaseUnknown {
public:
  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
};

#endif
