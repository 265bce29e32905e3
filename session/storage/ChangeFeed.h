// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_CHANGE_FEED_H
#define ZEQ_HOST_CHANGE_FEED_H

/// Tells a process that another one changed a preference repository it
/// shares, so that it can take the change in, and that the other let go of
/// the store, so that what waited for it can be written. A front end polls
/// Descriptor, with a timeout of WaitMilliseconds, then calls Check.
class ChangeFeed {
public:
  virtual ~ChangeFeed() = default;

  /// A descriptor that becomes readable when something may have changed;
  /// -1 when there is none (the feed is polled by time only).
  virtual int Descriptor() = 0;
  /// How long a waiter may wait on Descriptor before calling Check: -1 for
  /// as long as it likes, else milliseconds.
  virtual int WaitMilliseconds() = 0;
  /// Takes in what came; true once for each change another process made.
  virtual bool Check() = 0;
  /// Waits at most `milliseconds` (-1: without limit) for a change, then
  /// checks; true as Check.
  virtual bool Wait(int milliseconds) = 0;
  /// True once after another process let go of the store since the last
  /// call (what Check and Wait took in counts): the moment to write what
  /// waited for it.
  virtual bool TakeLetGo() = 0;
};

#endif
