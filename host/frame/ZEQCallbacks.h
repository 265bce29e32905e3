// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_CALLBACKS_H
#define ZEQ_CALLBACKS_H

#include "ZEQEventSubscriber.h"

class ZEQEventPublisher;

/// Subscribes `method` of `subscriber` to `event` of `publisher`. Returns the
/// subscription's identifier (> 0), or 0 when an argument is null.
int AddCallback(ZEQEventSubscriber* subscriber, ZEQEventPublisher* publisher, const char* event,
                ZEQSubscriberMethod method, void* data);

/// Drops one subscription; unknown identifiers are ignored.
void RemoveCallback(int callbackId);

/// How many subscriptions exist, in all or for one subscriber or publisher
/// (a null argument matches any) and, when `event` is not null, for that event.
int CountCallbacks(const ZEQEventSubscriber* subscriber, const ZEQEventPublisher* publisher,
                   const char* event = nullptr);

/// Drops every subscription.
void ClearCallbacks();

#endif
