// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_EVENT_SUBSCRIBER_H
#define ZEQ_EVENT_SUBSCRIBER_H

#include "ZEQBaseUnknown.h"

class ZEQNotification;
class ZEQEventSubscriber;

/// A subscriber's callback: event name, sender, notification, the data given
/// at subscription, and the subscription's identifier.
using ZEQSubscriberMethod = void (ZEQEventSubscriber::*)(const char* event, void* sender,
                                                         ZEQNotification* notification,
                                                         void* data, int callbackId);

/// An object that subscribes to events. Destroying it drops every
/// subscription it holds, so no callback reaches a destroyed subscriber.
class ZEQEventSubscriber : public ZEQBaseUnknown {
public:
  ZEQEventSubscriber() = default;
  ~ZEQEventSubscriber() override;

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

  /// Drops every subscription of this subscriber.
  virtual void RemoveSubscriberCallbacks();
  /// Drops the subscriptions this subscriber made to interfaces' events.
  virtual void RemoveInterfaceSubscriptions();
};

#endif
