// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CSO_H
#define ZEQ_CSO_H

#include "ZEQEventPublisher.h"

/// An editor's current set of objects. It publishes
/// ZEQCSOChangeNotification::ClassName() when its content changes.
class ZEQCSO : public ZEQEventPublisher {
public:
  /// Publishes the change, with this CSO as sender.
  void NotifyChange();
  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();
};

#endif
