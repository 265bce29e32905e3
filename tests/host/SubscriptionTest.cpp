// SPDX-License-Identifier: Apache-2.0
// Subscriptions: who is called, in which order, with what, and what happens
// when subscribers or publishers go away, also in the middle of a dispatch.
#include "HostTest.h"

#include "LeakCheck.h"
#include "ZEQCallbacks.h"
#include "ZEQEventPublisher.h"
#include "ZEQEventSubscriber.h"
#include "ZEQNotification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One call as the subscriber got it. The texts are copies; the pointers are kept to be compared,
// not followed.
struct Delivery {
  std::string subscriber;
  std::string event;
  void* sender;
  ZEQNotification* notification;
  void* data;
  int callbackId;
};

/// A subscriber that logs each call it gets and may then do something.
class Listener : public ZEQEventSubscriber {
public:
  // Listeners share the fixture's log by reference, so its entries show the order of calls across
  // all of them. The log has to outlive the listeners.
  Listener(std::string name, std::vector<Delivery>& log) : name_(std::move(name)), log_(log) {}

  void OnEvent(const char* event, void* sender, ZEQNotification* notification, void* data,
               int callbackId) {
    // Logged before `then` runs, because `then` may release this very listener. For the same
    // reason nothing of the listener is used after it.
    log_.push_back({name_, event, sender, notification, data, callbackId});
    if (then)
      then();
  }
  /// A second method, logged under the name with " (other)" after it.
  void OnOther(const char* event, void* sender, ZEQNotification* notification, void* data,
               int callbackId) {
    log_.push_back({name_ + " (other)", event, sender, notification, data, callbackId});
    if (then)
      then();
  }

  // What a test wants to happen in the middle of a dispatch; empty unless set, and run on each
  // call while it is set.
  std::function<void()> then;

private:
  std::string name_;
  std::vector<Delivery>& log_;
};

// Converts a pointer to a Listener method into one to a method of the base class. Calling through
// it is valid only on an object that really is a Listener.
const ZEQSubscriberMethod OnEvent = static_cast<ZEQSubscriberMethod>(&Listener::OnEvent);
const ZEQSubscriberMethod OnOther = static_cast<ZEQSubscriberMethod>(&Listener::OnOther);

std::vector<std::string> Names(const std::vector<Delivery>& log) {
  std::vector<std::string> names;
  for (const Delivery& d : log)
    names.push_back(d.subscriber);
  return names;
}

// Gives each test two publishers and three listeners, "a", "b" and "c", at indexes 0 to 2. The
// fixture holds one reference to each; whatever a test destroys early is set to null, so that
// TearDown does not release it twice.
class SubscriptionTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    publisher = new ZEQEventPublisher;
    other = new ZEQEventPublisher;
    for (const char* name : {"a", "b", "c"})
      listeners.push_back(new Listener(name, log));
  }
  void TearDown() override {
    for (Listener* l : listeners)
      if (l)
        l->Release();
    if (publisher)
      publisher->Release();
    if (other)
      other->Release();
    // The base class goes last, after the objects made on top of its SetUp have been released.
    HostTest::TearDown();
  }

  /// Destroys listener `i` now; TearDown then leaves it alone.
  void Destroy(int i) {
    listeners[static_cast<std::size_t>(i)]->Release();
    listeners[static_cast<std::size_t>(i)] = nullptr;
  }
  void DestroyPublisher() {
    publisher->Release();
    publisher = nullptr;
  }
  Listener* L(int i) const { return listeners[static_cast<std::size_t>(i)]; }

  std::vector<Delivery> log;
  std::vector<Listener*> listeners;
  ZEQEventPublisher* publisher = nullptr;
  ZEQEventPublisher* other = nullptr;
};

} // namespace

TEST_F(SubscriptionTest, DispatchReachesTheEventsSubscribersInSubscriptionOrder) {
  int data = 0, sender = 0;
  // Subscribed in the order b, a, c, which differs from the order the listeners were made in, so
  // the expected log can come from the subscription order alone. The two subscriptions without a
  // kept id share either the event or the publisher, but not both, and must stay silent.
  int idB = AddCallback(L(1), publisher, "Changed", OnEvent, &data);
  int idA = AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  AddCallback(L(2), publisher, "Other", OnEvent, nullptr);
  AddCallback(L(0), other, "Changed", OnEvent, nullptr);
  int idC = AddCallback(L(2), publisher, "Changed", OnEvent, nullptr);
  ASSERT_GT(idA, 0);
  ASSERT_GT(idB, 0);
  ASSERT_GT(idC, 0);
  ZEQNotification notification;

  // Publish returns the number of calls it made.
  EXPECT_EQ(publisher->Publish("Changed", &sender, &notification), 3);
  ASSERT_THAT(Names(log), ElementsAre("b", "a", "c"));
  for (const Delivery& d : log) {
    EXPECT_EQ(d.event, "Changed");
    EXPECT_EQ(d.sender, &sender);
    EXPECT_EQ(d.notification, &notification);
  }
  EXPECT_EQ(log[0].data, &data);
  EXPECT_EQ(log[1].data, nullptr);
  EXPECT_EQ(log[0].callbackId, idB);
  EXPECT_EQ(log[1].callbackId, idA);
  EXPECT_EQ(log[2].callbackId, idC);

  log.clear();
  EXPECT_EQ(publisher->Publish("changed", &sender, nullptr), 0) << "event names are exact";
  EXPECT_EQ(publisher->Publish(nullptr, &sender, nullptr), 0);
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(SubscriptionTest, IncompleteSubscriptionsAreRefused) {
  EXPECT_EQ(AddCallback(nullptr, publisher, "Changed", OnEvent, nullptr), 0);
  EXPECT_EQ(AddCallback(L(0), nullptr, "Changed", OnEvent, nullptr), 0);
  EXPECT_EQ(AddCallback(L(0), publisher, nullptr, OnEvent, nullptr), 0);
  EXPECT_EQ(AddCallback(L(0), publisher, "Changed", nullptr, nullptr), 0);
  // Null stands for any subscriber or any publisher, so this counts every subscription: the
  // refused ones left nothing behind.
  EXPECT_EQ(CountCallbacks(nullptr, nullptr), 0);
}

TEST_F(SubscriptionTest, ADestroyedSubscriberLosesEverySubscription) {
  AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  AddCallback(L(0), other, "Changed", OnEvent, nullptr);
  AddCallback(L(1), publisher, "Changed", OnEvent, nullptr);
  Destroy(0);
  // Of the two subscriptions to this publisher just that of "b" is left.
  EXPECT_EQ(CountCallbacks(nullptr, publisher), 1);
  EXPECT_EQ(CountCallbacks(nullptr, other), 0);
  EXPECT_EQ(publisher->Publish("Changed", publisher, nullptr), 1);
  EXPECT_EQ(other->Publish("Changed", other, nullptr), 0);
  EXPECT_THAT(Names(log), ElementsAre("b"));
}

TEST_F(SubscriptionTest, ADestroyedPublisherTakesItsSubscriptionsAlong) {
  AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  AddCallback(L(0), publisher, "Other", OnEvent, nullptr);
  AddCallback(L(0), other, "Changed", OnEvent, nullptr);
  DestroyPublisher();
  // Two of the three subscriptions of "a" went with the publisher; the one to `other` remains.
  EXPECT_EQ(CountCallbacks(L(0), nullptr), 1);
  EXPECT_EQ(CountCallbacks(L(0), other, "Changed"), 1);
}

TEST_F(SubscriptionTest, ACallbackThatDestroysALaterSubscriberSkipsItsCall) {
  for (int i = 0; i < 3; ++i)
    AddCallback(L(i), publisher, "Changed", OnEvent, nullptr);
  // Runs while "a" is being called and "b" is still to come. "b" is neither called nor counted,
  // and "c" still gets its turn.
  L(0)->then = [this] { Destroy(1); };
  EXPECT_EQ(publisher->Publish("Changed", publisher, nullptr), 2);
  EXPECT_THAT(Names(log), ElementsAre("a", "c"));
}

TEST_F(SubscriptionTest, ACallbackMayDestroyItsOwnSubscriber) {
  for (int i = 0; i < 3; ++i)
    AddCallback(L(i), publisher, "Changed", OnEvent, nullptr);
  L(1)->then = [this] { Destroy(1); };
  // The call to "b" had begun, so it counts, and the dispatch goes on to "c". The next dispatch
  // finds two subscribers.
  EXPECT_EQ(publisher->Publish("Changed", publisher, nullptr), 3);
  log.clear();
  EXPECT_EQ(publisher->Publish("Changed", publisher, nullptr), 2);
  EXPECT_THAT(Names(log), ElementsAre("a", "c"));
}

TEST_F(SubscriptionTest, ACallbackThatDestroysThePublisherEndsTheDispatch) {
  // Started after SetUp, when both publishers already exist. Destroying one of them therefore
  // brings the count to -1 instead of 0.
  zeq_test::LeakCheck leaks;
  for (int i = 0; i < 3; ++i)
    AddCallback(L(i), publisher, "Changed", OnEvent, nullptr);
  L(0)->then = [this] { DestroyPublisher(); };
  // DestroyPublisher sets the member to null during the dispatch, so the call goes through a
  // pointer of its own.
  ZEQEventPublisher* dispatching = publisher;
  // Just the call that was running counts; "b" and "c" are still alive but are no longer reached.
  EXPECT_EQ(dispatching->Publish("Changed", nullptr, nullptr), 1);
  EXPECT_THAT(Names(log), ElementsAre("a"));
  EXPECT_EQ(CountCallbacks(nullptr, nullptr), 0);
  EXPECT_EQ(leaks.NewLiveObjects(), -1) << "the publisher is gone";
}

TEST_F(SubscriptionTest, EachSubscriptionIsCalledWithItsOwnMethod) {
  AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  AddCallback(L(1), publisher, "Changed", OnOther, nullptr);
  AddCallback(L(2), publisher, "Changed", OnEvent, nullptr);
  EXPECT_EQ(publisher->Publish("Changed", nullptr, nullptr), 3);
  EXPECT_THAT(Names(log), ElementsAre("a", "b (other)", "c"));

  // One method for all, until a subscription with another comes in during a
  // dispatch: it waits for the next one, and then gets its own method.
  log.clear();
  AddCallback(L(0), other, "Moved", OnEvent, nullptr);
  AddCallback(L(1), other, "Moved", OnEvent, nullptr);
  // "c" subscribes with a method different from the one "a" and "b" share. The running dispatch
  // returns 2, and the next one must call "c" through OnOther, not through the method the earlier
  // two have in common.
  L(0)->then = [this] {
    L(0)->then = nullptr;
    AddCallback(L(2), other, "Moved", OnOther, nullptr);
  };
  EXPECT_EQ(other->Publish("Moved", nullptr, nullptr), 2);
  EXPECT_THAT(Names(log), ElementsAre("a", "b"));
  log.clear();
  EXPECT_EQ(other->Publish("Moved", nullptr, nullptr), 3);
  EXPECT_THAT(Names(log), ElementsAre("a", "b", "c (other)"));
}

TEST_F(SubscriptionTest, ASubscriptionMadeDuringADispatchWaitsForTheNext) {
  AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  L(0)->then = [this] {
    L(0)->then = nullptr;
    AddCallback(L(1), publisher, "Changed", OnEvent, nullptr);
  };
  // "b" subscribed to the very event being dispatched, yet this run ends after "a"; the new entry
  // counts from the next Publish on.
  EXPECT_EQ(publisher->Publish("Changed", nullptr, nullptr), 1);
  EXPECT_THAT(Names(log), ElementsAre("a"));
  log.clear();
  EXPECT_EQ(publisher->Publish("Changed", nullptr, nullptr), 2);
  EXPECT_THAT(Names(log), ElementsAre("a", "b"));
}

TEST_F(SubscriptionTest, SubscriptionsCanBeDroppedOneByOneOrBySubscriber) {
  int first = AddCallback(L(0), publisher, "Changed", OnEvent, nullptr);
  AddCallback(L(0), publisher, "Other", OnEvent, nullptr);
  AddCallback(L(1), publisher, "Changed", OnEvent, nullptr);
  // Dropping by id touches one subscription: "a" keeps the one to "Other". An id already dropped,
  // or one that stands for no subscription, changes nothing.
  RemoveCallback(first);
  RemoveCallback(first); // already gone
  RemoveCallback(12345);
  EXPECT_EQ(CountCallbacks(L(0), nullptr), 1);
  EXPECT_EQ(CountCallbacks(L(0), publisher, "Changed"), 0);
  // Drops what is left for "a" without destroying it, so the listener could subscribe again.
  L(0)->RemoveSubscriberCallbacks();
  EXPECT_EQ(CountCallbacks(L(0), nullptr), 0);
  EXPECT_EQ(CountCallbacks(L(1), nullptr), 1) << "others keep theirs";
  EXPECT_EQ(publisher->Publish("Changed", nullptr, nullptr), 1);
  EXPECT_THAT(Names(log), ElementsAre("b"));
}
