#include "ZEQCallbacks.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQEventPublisher.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
struct Subscription {
  ZEQEventSubscriber* subscriber;
  ZEQEventPublisher* publisher;
  std::string event;
  ZEQSubscriberMethod method;
  void* data;
};

struct Subscriptions {
  std::map<int, Subscription> byId; // ordered by identifier, i.e. by age
  int nextId = 1;
};

Subscriptions& All() {
  static Subscriptions* all = new Subscriptions;
  return *all;
}

template <class Match> void RemoveWhere(Match match) {
  auto& byId = All().byId;
  for (auto it = byId.begin(); it != byId.end();)
    it = match(it->second) ? byId.erase(it) : std::next(it);
}

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return p ? text : "(null)";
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
  int id = all.nextId++;
  all.byId.emplace(id, Subscription{subscriber, publisher, event, method, data});
  return id;
}

void RemoveCallback(int callbackId) { All().byId.erase(callbackId); }

int CountCallbacks(const ZEQEventSubscriber* subscriber, const ZEQEventPublisher* publisher,
                   const char* event) {
  int count = 0;
  for (const auto& entry : All().byId) {
    const Subscription& s = entry.second;
    if ((!subscriber || s.subscriber == subscriber) && (!publisher || s.publisher == publisher) &&
        (!event || s.event == event))
      ++count;
  }
  return count;
}

void ClearCallbacks() { All().byId.clear(); }

ZEQEventSubscriber::~ZEQEventSubscriber() {
  RemoveWhere([this](const Subscription& s) { return s.subscriber == this; });
}

void ZEQEventSubscriber::RemoveSubscriberCallbacks() {
  RemoveWhere([this](const Subscription& s) { return s.subscriber == this; });
}

void ZEQEventSubscriber::RemoveInterfaceSubscriptions() { RemoveSubscriberCallbacks(); }

ZEQMetaClass* ZEQEventSubscriber::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQEventSubscriber", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQEventSubscriber));
}

ZEQEventPublisher::~ZEQEventPublisher() {
  RemoveWhere([this](const Subscription& s) { return s.publisher == this; });
}

int ZEQEventPublisher::Publish(const char* event, void* sender, ZEQNotification* notification) {
  if (!event)
    return 0;
  std::vector<int> due;
  for (const auto& entry : All().byId)
    if (entry.second.publisher == this && entry.second.event == event)
      due.push_back(entry.first);
  int ran = 0;
  for (int id : due) {
    auto& byId = All().byId;
    auto found = byId.find(id);
    if (found == byId.end())
      continue; // dropped by an earlier callback of this dispatch
    Subscription s = found->second;
    (s.subscriber->*s.method)(event, sender, notification, s.data, id);
    ++ran;
  }
  return ran;
}
