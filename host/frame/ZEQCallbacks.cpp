// SPDX-License-Identifier: Apache-2.0
#include "ZEQCallbacks.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQEventPublisher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
struct Subscription {
  int id;
  ZEQEventSubscriber* subscriber; // null once dropped
  ZEQSubscriberMethod method;
  void* data;
};

/// The subscriptions to one event of one publisher, oldest first. Dropped
/// ones stay in place, emptied, while a dispatch walks the list, and are
/// swept out afterwards.
struct Bucket {
  ZEQEventPublisher* publisher;
  std::string event;
  std::vector<Subscription> entries;
  int dispatching = 0;
  std::size_t dropped = 0;
  /// Whether every subscription has the same method, as when each copy of
  /// one command subscribes: the dispatch then decodes the method once.
  bool oneMethod = true;

  Subscription* Find(int id) {
    auto at = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const Subscription& s, int wanted) { return s.id < wanted; });
    return at != entries.end() && at->id == id && at->subscriber ? &*at : nullptr;
  }
  /// Sweeps once half the entries are dropped, so that dropping costs O(1)
  /// amortised, also when thousands of subscribers go one after another.
  void Sweep() {
    if (dispatching || dropped == 0 || dropped * 2 < entries.size())
      return;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Subscription& s) { return !s.subscriber; }),
                  entries.end());
    dropped = 0;
  }
};

/// Subscriptions indexed so that an event reaches its own subscribers only,
/// and so that a subscriber or publisher that goes finds its own at once.
struct Subscriptions {
  std::unordered_map<const ZEQEventPublisher*, std::vector<std::shared_ptr<Bucket>>> byPublisher;
  std::unordered_map<int, std::shared_ptr<Bucket>> byId;
  std::unordered_map<const ZEQEventSubscriber*, std::vector<int>> bySubscriber;
  int nextId = 1;

  std::shared_ptr<Bucket> BucketOf(const ZEQEventPublisher* publisher, const char* event) const {
    auto found = byPublisher.find(publisher);
    if (found == byPublisher.end())
      return nullptr;
    for (const auto& bucket : found->second)
      if (std::strcmp(bucket->event.c_str(), event) == 0)
        return bucket;
    return nullptr;
  }

  /// Drops subscription `id` from its bucket and from the identifier index;
  /// the subscriber's index is the caller's.
  void Drop(int id) {
    auto found = byId.find(id);
    if (found == byId.end())
      return;
    std::shared_ptr<Bucket> bucket = found->second;
    byId.erase(found);
    if (Subscription* s = bucket->Find(id)) {
      s->subscriber = nullptr;
      ++bucket->dropped;
      bucket->Sweep();
    }
  }

  void ForgetSubscriberOf(int id, const ZEQEventSubscriber* subscriber) {
    auto found = bySubscriber.find(subscriber);
    if (found == bySubscriber.end())
      return;
    auto& ids = found->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty())
      bySubscriber.erase(found);
  }
};

Subscriptions& All() {
  static Subscriptions* all = new Subscriptions;
  return *all;
}

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return p ? text : "(null)";
}

void RemoveSubscriber(const ZEQEventSubscriber* subscriber) {
  Subscriptions& all = All();
  auto found = all.bySubscriber.find(subscriber);
  if (found == all.bySubscriber.end())
    return;
  std::vector<int> ids;
  ids.swap(found->second);
  all.bySubscriber.erase(found);
  for (int id : ids)
    all.Drop(id);
}
} // namespace

int AddCallback(ZEQEventSubscriber* subscriber, ZEQEventPublisher* publisher, const char* event,
                ZEQSubscriberMethod method, void* data) {
  HostMonitor::Report("AddCallback", [&] {
    return std::vector<std::string>{Address(subscriber), Address(publisher),
                                    event ? event : "(null)", Address(data)};
  });
  if (!subscriber || !publisher || !event || !method)
    return 0;
  Subscriptions& all = All();
  std::shared_ptr<Bucket> bucket = all.BucketOf(publisher, event);
  if (!bucket) {
    bucket = std::make_shared<Bucket>();
    bucket->publisher = publisher;
    bucket->event = event;
    all.byPublisher[publisher].push_back(bucket);
  }
  int id = all.nextId++;
  bucket->oneMethod =
      bucket->oneMethod && (bucket->entries.empty() || bucket->entries.front().method == method);
  bucket->entries.push_back(Subscription{id, subscriber, method, data});
  all.byId.emplace(id, bucket);
  all.bySubscriber[subscriber].push_back(id);
  return id;
}

void RemoveCallback(int callbackId) {
  Subscriptions& all = All();
  auto found = all.byId.find(callbackId);
  if (found == all.byId.end())
    return;
  if (Subscription* s = found->second->Find(callbackId))
    all.ForgetSubscriberOf(callbackId, s->subscriber);
  all.Drop(callbackId);
}

int CountCallbacks(const ZEQEventSubscriber* subscriber, const ZEQEventPublisher* publisher,
                   const char* event) {
  int count = 0;
  for (const auto& entry : All().byPublisher) {
    if (publisher && entry.first != publisher)
      continue;
    for (const auto& bucket : entry.second) {
      if (event && bucket->event != event)
        continue;
      for (const Subscription& s : bucket->entries)
        if (s.subscriber && (!subscriber || s.subscriber == subscriber))
          ++count;
    }
  }
  return count;
}

void ClearCallbacks() {
  Subscriptions& all = All();
  for (auto& entry : all.byPublisher)
    for (auto& bucket : entry.second)
      for (Subscription& s : bucket->entries)
        s.subscriber = nullptr; // a dispatch under way calls no one further
  all.byPublisher.clear();
  all.byId.clear();
  all.bySubscriber.clear();
}

ZEQEventSubscriber::~ZEQEventSubscriber() {
  RemoveSubscriber(this);
}

void ZEQEventSubscriber::RemoveSubscriberCallbacks() {
  RemoveSubscriber(this);
}

void ZEQEventSubscriber::RemoveInterfaceSubscriptions() {
  RemoveSubscriberCallbacks();
}

ZEQMetaClass* ZEQEventSubscriber::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQEventSubscriber", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQEventSubscriber));
}

ZEQEventPublisher::~ZEQEventPublisher() {
  Subscriptions& all = All();
  auto found = all.byPublisher.find(this);
  if (found == all.byPublisher.end())
    return;
  std::vector<std::shared_ptr<Bucket>> buckets;
  buckets.swap(found->second);
  all.byPublisher.erase(found);
  for (auto& bucket : buckets) {
    for (Subscription& s : bucket->entries) {
      if (!s.subscriber)
        continue;
      all.ForgetSubscriberOf(s.id, s.subscriber);
      all.byId.erase(s.id);
      s.subscriber = nullptr;
    }
  }
}

int ZEQEventPublisher::Publish(const char* event, void* sender, ZEQNotification* notification) {
  if (!event)
    return 0;
  // The bucket is held for the whole dispatch: a callback may drop this
  // publisher's subscriptions, or the publisher itself.
  std::shared_ptr<Bucket> bucket = All().BucketOf(this, event);
  if (!bucket)
    return 0;
  struct Dispatch {
    Bucket& bucket;
    explicit Dispatch(Bucket& b) : bucket(b) { ++bucket.dispatching; }
    ~Dispatch() {
      --bucket.dispatching;
      bucket.Sweep();
    }
  } dispatch(*bucket);
  const std::size_t due = bucket->entries.size(); // later subscriptions wait
  if (due == 0)
    return 0;
  int ran = 0;
  // Field by field into registers: a callback may grow the entries, and a
  // whole copy on the stack read back in halves stalls every delivery.
  const auto deliver = [&](std::size_t i, ZEQSubscriberMethod method) {
    const Subscription& s = bucket->entries[i];
    ZEQEventSubscriber* const subscriber = s.subscriber;
    if (!subscriber)
      return; // dropped by an earlier callback of this dispatch
    void* const data = s.data;
    const int id = s.id;
    (subscriber->*method)(event, sender, notification, data, id);
    ++ran;
  };
  if (bucket->oneMethod) {
    const ZEQSubscriberMethod method = bucket->entries.front().method;
    for (std::size_t i = 0; i < due; ++i)
      deliver(i, method);
  } else {
    for (std::size_t i = 0; i < due; ++i)
      deliver(i, bucket->entries[i].method);
  }
  return ran;
}
