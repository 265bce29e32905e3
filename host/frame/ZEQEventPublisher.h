// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_EVENT_PUBLISHER_H
#define ZEQ_EVENT_PUBLISHER_H

#include "ZEQBaseUnknown.h"

class ZEQNotification;

/// An object that publishes events. Destroying it drops every subscription
/// made to it.
class ZEQEventPublisher : public ZEQBaseUnknown {
public:
  ZEQEventPublisher() = default;
  ~ZEQEventPublisher() override;

  /// Calls, in subscription order, each subscriber of `event` on this
  /// publisher. A subscription dropped during the dispatch (its subscriber
  /// destroyed, say) is not called afterwards; one made during it waits for
  /// the next dispatch. Returns how many callbacks ran.
  int Publish(const char* event, void* sender, ZEQNotification* notification);
};

#endif
