// SPDX-License-Identifier: Apache-2.0
#include "ZEQCSO.h"

#include "HostMetaObject.h"
#include "ZEQCSOChangeNotification.h"

// Publishes a change of the object set to its subscribers. Publish runs them before it returns, so
// the notification can live on the stack.
void ZEQCSO::NotifyChange() {
  ZEQCSOChangeNotification notification;
  Publish(ZEQCSOChangeNotification::ClassName(), this, &notification);
}

ZEQMetaClass* ZEQCSO::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQCSO", TypeOfClassImplementation, &ZEQBaseUnknown::MetaObject,
                        sizeof(ZEQCSO));
}
