// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CSO_CHANGE_NOTIFICATION_H
#define ZEQ_CSO_CHANGE_NOTIFICATION_H

#include "ZEQNotification.h"

/// Sent by a current set of objects when its content changed.
class ZEQCSOChangeNotification : public ZEQNotification {
public:
  /// The event name under which the change is published.
  static const char* ClassName();
  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
};

#endif
