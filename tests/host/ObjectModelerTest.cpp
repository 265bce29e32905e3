// SPDX-License-Identifier: Apache-2.0
// The object modeler: objects and their references, the allocator,
// meta-classes and their guard, the dictionary, modules and adhesion.
#include "HostTest.h"

#include "HostMonitor.h"
#include "LeakCheck.h"
#include "ZEQBaseUnknown.h"
#include "ZEQCreateBOA.h"
#include "ZEQFillDictionary.h"
#include "ZEQMetaClass.h"
#include "ZEQOMModule.h"
#include "om_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks the object model from the bottom up: reference counts and interface queries, allocation
// under armed faults, meta-classes and their guard, the dictionary, module tables, and last
// ToCreateBOA, which needs most of these at once. Probe is the shared test object, LeakCheck tells
// what a case left alive, and HostMonitor arms the failures. The dictionary cases use the same
// class names again and again, so they count on the reset in HostTest; the guard cases hold no
// such entries and are plain TESTs.
const IID IID_Probe = {0x7e570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x91}};
const IID IID_Unsupported = {0x7e570000, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x92}};

// The destructor is protected and not virtual, so nobody can delete through this interface; an
// object reached by it ends only through Release.
class IProbe : public IUnknown {
public:
  virtual int Answer() = 0;

protected:
  ~IProbe() = default;
};

/// An object of the modeler with one interface of its own; it counts its
/// constructions and tells when it is destroyed.
class Probe : public ZEQBaseUnknown, public IProbe {
public:
  // The flag is borrowed and written in the destructor, so it must outlive the object; null means
  // no one is told.
  explicit Probe(bool* destroyed = nullptr) : destroyed_(destroyed) { ++constructed; }
  ~Probe() override {
    if (destroyed_)
      *destroyed_ = true;
  }

  // Both bases bring in these three methods. One override each sends calls through IProbe to the
  // same count as calls through ZEQBaseUnknown. It also hides the by-name QueryInterface of the
  // base, which callers must therefore qualify.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return ZEQBaseUnknown::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ZEQBaseUnknown::AddRef(); }
  ULONG Release() override { return ZEQBaseUnknown::Release(); }
  int Answer() override { return 42; }

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  // Asks by name on each call instead of keeping a pointer; a repeated request for a name gives
  // the meta-class made first.
  static ZEQMetaClass* MetaObject() {
    return fct_RetrieveMetaObject("HostTest.Probe", TypeOfClassAdhesion,
                                  ZEQBaseUnknown::MetaObject(), "ProbeLate", "HostTests",
                                  sizeof(Probe));
  }

  // Grows for the whole run and is not set back between cases, so a case compares it with a value
  // it read earlier.
  static inline int constructed = 0;

protected:
  // The cast matters: the IProbe part lies at another address than the ZEQBaseUnknown part, and a
  // void pointer cannot be adjusted later. No reference is added here; QueryInterface of the base
  // does that for the caller.
  void* FindInterface(const IID& iid) override {
    if (iid == IID_Probe)
      return static_cast<IProbe*>(this);
    return ZEQBaseUnknown::FindInterface(iid);
  }

private:
  bool* destroyed_;
};

class ObjectTest : public HostTest {};
class AllocatorTest : public HostTest {};
class MetaClassTest : public HostTest {};
class DictionaryTest : public HostTest {};
class ModuleTableTest : public HostTest {};
class CreateBOATest : public HostTest {};

} // namespace

TEST_F(ObjectTest, ReferencesCountFromOneAndTheLastReleaseDestroys) {
  // Taken before the object exists, so that the object counts as new if it is still there at the
  // end.
  zeq_test::LeakCheck leaks;
  bool destroyed = false;
  auto* probe = new Probe(&destroyed);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->GetReferenceCount(), 1u);
  EXPECT_EQ(probe->AddRef(), 2u);
  EXPECT_EQ(probe->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(probe->Release(), 0u);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(ObjectTest, QueryInterfaceGivesTheInterfaceWithOneReference) {
  zeq_test::LeakCheck leaks;
  auto* probe = new Probe;
  void* found = nullptr;
  ASSERT_EQ(probe->QueryInterface(IID_Probe, &found), S_OK);
  ASSERT_NE(found, nullptr);
  // The void pointer holds an IProbe address, so it may be cast back to IProbe only, not straight
  // to Probe.
  auto* probeInterface = static_cast<IProbe*>(found);
  EXPECT_EQ(probeInterface->Answer(), 42);
  EXPECT_EQ(probe->GetReferenceCount(), 2u);

  void* unknown = nullptr;
  ASSERT_TRUE(SUCCEEDED(probe->QueryInterface(IID_IUnknown, &unknown)));
  // Probe contains two IUnknown parts, one through each base. The query must settle on one of
  // them, here the ZEQBaseUnknown side.
  EXPECT_EQ(unknown, static_cast<ZEQBaseUnknown*>(probe));
  static_cast<IUnknown*>(unknown)->Release();

  // Two references are left by now, the one from new and the one from the IProbe query, and each
  // needs its own Release.
  probeInterface->Release();
  probe->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(ObjectTest, FailedQueryGivesANegativeResultAndANullPointer) {
  auto* probe = new Probe;
  int garbage = 0;
  // Starts as a valid non-null address, so a null afterwards proves that the failed query wrote
  // it.
  void* out = &garbage;
  EXPECT_LT(probe->QueryInterface(IID_Unsupported, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_LT(probe->QueryInterface(IID_Probe, nullptr), 0);

  // The by-name form fails the same way.
  for (const char* name : {"NoSuchInterface", "iunknown", "", static_cast<const char*>(nullptr)}) {
    // Set again on each pass, since the pass before left it null.
    out = &garbage;
    // The qualified call is needed because Probe's own QueryInterface hides the by-name overload.
    EXPECT_LT(probe->ZEQBaseUnknown::QueryInterface(name, &out), 0) << (name ? name : "(null)");
    EXPECT_EQ(out, nullptr) << (name ? name : "(null)");
  }
  EXPECT_EQ(probe->GetReferenceCount(), 1u) << "a failed query must not add a reference";
  probe->Release();
}

TEST_F(ObjectTest, ClassQueriesAnswerFromTheMetaClass) {
  auto* probe = new Probe;
  ZEQMetaClass* meta = Probe::MetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(probe->GetMetaObject(), meta);
  EXPECT_EQ(probe->GetClassIdentity(), meta->GetClassIdentity());
  EXPECT_EQ(probe->IsAKindOf("HostTest.Probe"), 1);
  EXPECT_EQ(probe->IsAKindOf("ZEQBaseUnknown"), 1);
  EXPECT_EQ(probe->IsAKindOf("HostTest.Other"), 0);
  // Probe's meta-class names that of ZEQBaseUnknown as its base, yet the two identities must
  // differ.
  EXPECT_NE(probe->GetClassIdentity(), ZEQBaseUnknown::MetaObject()->GetClassIdentity());
  probe->Release();
}

TEST_F(AllocatorTest, GivesNullWithoutThrowingWhileAllAllocationsFail) {
  zeq_test::LeakCheck leaks;
  int constructedBefore = Probe::constructed;
  HostMonitor::Instance().FailAllAllocations(true);
  Probe* probe = nullptr;
  // A new expression gives null and skips the constructor only when operator new is declared not
  // to throw. Otherwise the constructor would run on a null address, which the unchanged
  // construction count rules out.
  EXPECT_NO_THROW(probe = new Probe);
  EXPECT_EQ(probe, nullptr);
  EXPECT_EQ(ZEQBaseUnknown::operator new(64), nullptr);
  EXPECT_EQ(Probe::constructed, constructedBefore) << "no object is built in no memory";
  EXPECT_EQ(leaks.NewLiveObjects(), 0);

  // Must come before the next allocation, which shows that the failure ends with the switch.
  HostMonitor::Instance().FailAllAllocations(false);
  probe = new Probe;
  ASSERT_NE(probe, nullptr);
  probe->Release();
}

TEST_F(AllocatorTest, FailsOnlyTheKthAllocationFromNow) {
  // Counting starts at this call: passes 0 and 1 get an object, pass 2 is the third allocation and
  // gets null, and passes 3 and 4 succeed again because the fault is spent. This needs exactly one
  // counted allocation per Probe, with the vector's own memory left out.
  HostMonitor::Instance().FailAllocationAt(3);
  std::vector<bool> given;
  for (int i = 0; i < 5; ++i) {
    Probe* probe = nullptr;
    EXPECT_NO_THROW(probe = new Probe);
    given.push_back(probe != nullptr);
    if (probe)
      probe->Release();
  }
  EXPECT_THAT(given, ElementsAre(true, true, false, true, true));
}

TEST_F(MetaClassTest, KeepsTheSixValuesItWasCreatedWith) {
  ZEQMetaClass* base = fct_RetrieveMetaObject("HostTest.ValuesBase", TypeOfClassImplementation,
                                              nullptr, "ZEQNull", "HostTests", 8);
  ZEQMetaClass* meta = fct_RetrieveMetaObject("HostTest.Values", TypeOfClassAdhesion, base,
                                              "LateValues", "FrameworkValues", 123);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetClassName(), "HostTest.Values");
  EXPECT_EQ(meta->GetTypeOfClass(), TypeOfClassAdhesion);
  EXPECT_EQ(meta->GetBase(), base);
  EXPECT_STREQ(meta->GetLateType(), "LateValues");
  EXPECT_STREQ(meta->GetFrameworkName(), "FrameworkValues");
  EXPECT_EQ(meta->GetSize(), 123u);
  EXPECT_NE(meta->GetClassIdentity(), 0u);
  EXPECT_NE(meta->GetClassIdentity(), base->GetClassIdentity());
}

TEST_F(MetaClassTest, LaterRequestsForANameGiveTheFirstMetaClass) {
  ZEQMetaClass* first = fct_RetrieveMetaObject("HostTest.Once", TypeOfClassImplementation, nullptr,
                                               "LateOnce", "HostTests", 16);
  // Apart from the name, each argument differs from the first request, so any value taken over
  // from this call would show.
  ZEQMetaClass* again = fct_RetrieveMetaObject("HostTest.Once", TypeOfClassAdhesion,
                                               ZEQBaseUnknown::MetaObject(), "Other", "Other", 99);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_STREQ(again->GetLateType(), "LateOnce");
  EXPECT_EQ(again->GetSize(), 16u);
  EXPECT_EQ(fct_RetrieveMetaObject(nullptr, TypeOfClassImplementation, nullptr, "", "", 0),
            nullptr);
}

TEST_F(MetaClassTest, RefusalGivesNullAndCreatesNothing) {
  ZEQMetaClass* existing = fct_RetrieveMetaObject("HostTest.BeforeRefusal",
                                                  TypeOfClassImplementation, nullptr, "A", "F", 1);
  ASSERT_NE(existing, nullptr);

  ZEQRefuseMetaObjects(true);
  // The refusal covers lookup as well as creation: even a name that already has a meta-class gives
  // null.
  EXPECT_EQ(fct_RetrieveMetaObject("HostTest.BeforeRefusal", TypeOfClassImplementation, nullptr,
                                   "A", "F", 1),
            nullptr);
  EXPECT_EQ(fct_RetrieveMetaObject("HostTest.DuringRefusal", TypeOfClassImplementation, nullptr,
                                   "Refused", "F", 1),
            nullptr);
  ZEQRefuseMetaObjects(false);

  // The earlier meta-class was only withheld, not dropped, so the same pointer comes back.
  EXPECT_EQ(fct_RetrieveMetaObject("HostTest.BeforeRefusal", TypeOfClassImplementation, nullptr,
                                   "A", "F", 1),
            existing);
  // Asked again after the refusal, the class is made from the values of that request.
  ZEQMetaClass* later = fct_RetrieveMetaObject("HostTest.DuringRefusal", TypeOfClassAdhesion,
                                               nullptr, "Accepted", "F", 2);
  ASSERT_NE(later, nullptr);
  // A "Refused" here would mean that the refused request had left a meta-class behind.
  EXPECT_STREQ(later->GetLateType(), "Accepted");
}

TEST_F(MetaClassTest, IsAKindOfFollowsTheBaseChainOnly) {
  ZEQMetaClass* root =
      fct_RetrieveMetaObject("HostTest.Root", TypeOfClassImplementation, nullptr, "", "", 1);
  ZEQMetaClass* middle =
      fct_RetrieveMetaObject("HostTest.Middle", TypeOfClassImplementation, root, "", "", 1);
  ZEQMetaClass* leaf =
      fct_RetrieveMetaObject("HostTest.Leaf", TypeOfClassImplementation, middle, "", "", 1);
  ASSERT_TRUE(root && middle && leaf);
  // The chain is Leaf, Middle, Root, and Root has no base. The walk goes upwards only, so Middle
  // is no kind of Leaf, and names must match whole and in case. ZEQBaseUnknown gives 0 because
  // this chain does not reach it.
  struct Case {
    ZEQMetaClass* meta;
    const char* name;
    int expected;
  } cases[] = {
      {leaf, "HostTest.Leaf", 1},   {leaf, "HostTest.Middle", 1}, {leaf, "HostTest.Root", 1},
      {middle, "HostTest.Root", 1}, {middle, "HostTest.Leaf", 0}, {root, "HostTest.Middle", 0},
      {leaf, "hosttest.leaf", 0},   {leaf, "HostTest.Lea", 0},    {leaf, "", 0},
      {leaf, nullptr, 0},           {leaf, "ZEQBaseUnknown", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.meta->IsAKindOf(c.name), c.expected)
        << c.meta->GetClassName() << " kind of " << (c.name ? c.name : "(null)");
}

TEST_F(MetaClassTest, ConcurrentFirstRequestsAgreeOnOneMetaClass) {
  constexpr int threads = 8;
  std::vector<ZEQMetaClass*> seen(threads, nullptr);
  // A start line for the threads: each takes one off the 8 and yields until the count is 0, so
  // that the first requests fall as close together as possible. Without it the first thread could
  // be done before the last one starts.
  std::atomic<int> waiting{threads};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0)
        std::this_thread::yield();
      // Each thread writes its own slot of a vector that is already full size, so no lock is
      // needed; the slots are read only after the joins.
      seen[static_cast<std::size_t>(i)] = fct_RetrieveMetaObject(
          "HostTest.Concurrent", TypeOfClassImplementation, nullptr, "", "", 1);
    });
  for (std::thread& t : pool)
    t.join();
  ASSERT_NE(seen[0], nullptr);
  for (ZEQMetaClass* meta : seen)
    EXPECT_EQ(meta, seen[0]);
}

TEST(OmGuardTest, TheHoldingThreadMayTakeItAgain) {
  // Meta-class creation takes the guard itself, so under a held guard it
  // only returns when the guard is re-entrant.
  om_guard outer;
  // If the guard were not re-entrant, this line would block for good, so the test would hang
  // rather than fail.
  om_guard inner;
  EXPECT_NE(
      fct_RetrieveMetaObject("HostTest.UnderGuard", TypeOfClassImplementation, nullptr, "", "", 1),
      nullptr);
}

TEST(OmGuardTest, OtherThreadsWaitUntilTheOutermostGuardGoes) {
  // Optionals let each guard be ended at a chosen point instead of at the end of the scope.
  std::optional<om_guard> outer(std::in_place);
  std::optional<om_guard> inner(std::in_place);
  std::atomic<bool> acquired{false};
  std::promise<void> started;
  std::thread other([&] {
    // Signalled before the guard is taken. After it, the signal could not come while this test
    // holds the guard, and the wait below would never return.
    started.set_value();
    om_guard guard;
    acquired = true;
  });
  started.get_future().wait();
  // A guard that excluded no one would let the other thread in at once;
  // a pause gives it the chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  // One of two holds goes, so the other thread must still be kept out.
  inner.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired) << "the inner guard's end released the lock";
  // Must come before the join: the other thread ends only once it gets the guard. The join then
  // makes the last check certain without a pause.
  outer.reset();
  other.join();
  EXPECT_TRUE(acquired);
}

namespace {
// The tokens make the two factories return different addresses, so their bodies differ. Functions
// with equal bodies may be merged by some linkers, and FactoryA could then not be told from
// FactoryB.
int factoryTokenA, factoryTokenB;
void* FactoryA(void*) {
  return &factoryTokenA;
}
void* FactoryB(void*) {
  return &factoryTokenB;
}

// These return the address of an int dressed up as an interface. The dictionary cases only compare
// the creators as function pointers; calling a method on such a result would be undefined.
int creatorTokenA, creatorTokenB;
IUnknown* CreatorA(ZEQBaseUnknown*, ZEQBaseUnknown*) {
  return reinterpret_cast<IUnknown*>(&creatorTokenA);
}
IUnknown* CreatorB(ZEQBaseUnknown*, ZEQBaseUnknown*) {
  return reinterpret_cast<IUnknown*>(&creatorTokenB);
}

// Gives the meta-class under which implementations are filed; its late type is empty because
// lookups take the late type from the implementation.
ZEQMetaClass* Interface(const char* name) {
  return fct_RetrieveMetaObject(name, TypeOfClassInterface, ZEQBaseUnknown::MetaObject(), "", "",
                                8);
}
ZEQMetaClass* Implementation(const char* name, const char* lateType) {
  return fct_RetrieveMetaObject(name, TypeOfClassAdhesion, ZEQBaseUnknown::MetaObject(), lateType,
                                "HostTests", 8);
}
} // namespace

TEST_F(DictionaryTest, FactoriesAreFoundByExactClassName) {
  ASSERT_TRUE(ZEQFillDictionary::Register("HostTest.Widget", FactoryA));
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.Widget"), FactoryA);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.widget"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.Widge"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindFactory(nullptr), nullptr);
}

TEST_F(DictionaryTest, SameFactoryAgainIsAcceptedAnotherIsRefused) {
  ASSERT_TRUE(ZEQFillDictionary::Register("HostTest.Widget", FactoryA));
  EXPECT_TRUE(ZEQFillDictionary::Register("HostTest.Widget", FactoryA));
  // An accepted repeat leaves no refusal text. This also needs the text to be empty when the case
  // starts.
  EXPECT_EQ(ZEQFillDictionary::LastRefusal(), "");
  EXPECT_FALSE(ZEQFillDictionary::Register("HostTest.Widget", FactoryB));
  EXPECT_NE(ZEQFillDictionary::LastRefusal(), "");
  // The refused call must not have replaced the first factory.
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.Widget"), FactoryA);
}

TEST_F(DictionaryTest, MalformedFactoryEntriesAreRefused) {
  struct Case {
    const char* className;
    ZEQClassFactory factory;
  } cases[] = {{nullptr, FactoryA}, {"", FactoryA}, {"HostTest.NoFactory", nullptr}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ZEQFillDictionary::Register(c.className, c.factory))
        << (c.className ? c.className : "(null)");
    EXPECT_NE(ZEQFillDictionary::LastRefusal(), "");
  }
  // Looks the refused names up as well, since an entry could be stored even though the call
  // returned false.
  EXPECT_EQ(ZEQFillDictionary::FindFactory(""), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.NoFactory"), nullptr);
}

TEST_F(DictionaryTest, ImplementationsAreFoundByInterfaceNameAndLateType) {
  ZEQMetaClass* addin = Interface("HostTest.IAddin");
  ZEQMetaClass* impl = Implementation("HostTest.AddinOne", "LateOne");
  ASSERT_TRUE(ZEQFillDictionary::Register(impl, addin, CreatorA, nullptr, 1));

  // The key is the interface's class name together with the implementation's late type, not the
  // implementation's class name.
  const auto* entry = ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateOne");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->implementation, impl);
  EXPECT_EQ(entry->interfaceClass, addin);
  EXPECT_EQ(entry->creator, CreatorA);
  EXPECT_EQ(entry->query, nullptr);
  EXPECT_EQ(entry->flags, 1);

  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateTwo"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.AddinOne", "LateOne"), nullptr)
      << "the implementation's name is not an interface name";
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.IAddin", nullptr), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindImplementation(nullptr, "LateOne"), nullptr);
}

TEST_F(DictionaryTest, OneCreatorPerInterfaceAndLateType) {
  // An entry is keyed by the pair of interface and late type. IAddin with LateOne is taken by the
  // first entry, so another creator is refused, and so is another class with the same late type
  // even with the same creator. IAddin with LateTwo and IOther with LateOne are different pairs
  // and are free.
  ZEQMetaClass* addin = Interface("HostTest.IAddin");
  ZEQMetaClass* other = Interface("HostTest.IOther");
  ZEQMetaClass* one = Implementation("HostTest.AddinOne", "LateOne");
  ZEQMetaClass* rival = Implementation("HostTest.AddinRival", "LateOne");
  ZEQMetaClass* two = Implementation("HostTest.AddinTwo", "LateTwo");
  ASSERT_TRUE(ZEQFillDictionary::Register(one, addin, CreatorA, nullptr, 1));

  EXPECT_TRUE(ZEQFillDictionary::Register(one, addin, CreatorA, nullptr, 1)) << "the same again";
  EXPECT_FALSE(ZEQFillDictionary::Register(one, addin, CreatorB, nullptr, 1));
  EXPECT_FALSE(ZEQFillDictionary::Register(rival, addin, CreatorA, nullptr, 1));
  EXPECT_NE(ZEQFillDictionary::LastRefusal(), "");
  EXPECT_TRUE(ZEQFillDictionary::Register(two, addin, CreatorB, nullptr, 1));
  EXPECT_TRUE(ZEQFillDictionary::Register(one, other, CreatorB, nullptr, 1));

  // Read after the refusals, to show that neither of them changed the first entry.
  const auto* found = ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateOne");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->implementation, one);
  EXPECT_EQ(found->creator, CreatorA);
  ASSERT_NE(ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateTwo"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateTwo")->creator, CreatorB);
  ASSERT_NE(ZEQFillDictionary::FindImplementation("HostTest.IOther", "LateOne"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.IOther", "LateOne")->creator, CreatorB);
}

TEST_F(DictionaryTest, MalformedImplementationEntriesAreRefused) {
  ZEQMetaClass* addin = Interface("HostTest.IAddin");
  ZEQMetaClass* impl = Implementation("HostTest.AddinOne", "LateOne");
  EXPECT_FALSE(ZEQFillDictionary::Register(nullptr, addin, CreatorA, nullptr, 1));
  EXPECT_FALSE(ZEQFillDictionary::Register(impl, nullptr, CreatorA, nullptr, 1));
  EXPECT_FALSE(ZEQFillDictionary::Register(impl, addin, nullptr, nullptr, 1));
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("HostTest.IAddin", "LateOne"), nullptr);
}

TEST_F(DictionaryTest, AFoundEntryStaysValidWhileOthersRegister) {
  ZEQMetaClass* addin = Interface("HostTest.IAddin");
  ASSERT_TRUE(ZEQFillDictionary::Register(Implementation("HostTest.Kept", "Kept"), addin, CreatorA,
                                          nullptr, 1));
  const auto* kept = ZEQFillDictionary::FindImplementation("HostTest.IAddin", "Kept");
  ASSERT_NE(kept, nullptr);
  // Callers keep the entry pointer, so entries must not move. A plain vector of entries would
  // reallocate while 64 more are added and leave the pointer dangling.
  for (int i = 0; i < 64; ++i) {
    std::string name = "HostTest.Later" + std::to_string(i);
    ASSERT_TRUE(ZEQFillDictionary::Register(Implementation(name.c_str(), name.c_str()), addin,
                                            CreatorB, nullptr, 1));
  }
  EXPECT_EQ(kept->creator, CreatorA);
  EXPECT_STREQ(kept->implementation->GetClassName(), "HostTest.Kept");
}

namespace {
// The log of registration functions that ran. It outlives a case, so each case that reads it
// clears it first.
std::vector<std::string>& Ran() {
  static std::vector<std::string> ran;
  return ran;
}
ZEQOMModule* registeringSeen = nullptr;

// Logs its name before it registers, so the log shows that it was entered even when Register
// throws. Registering tells which module is being run, and it is set only during that run.
ZEQOMModule* First() {
  Ran().push_back("First");
  registeringSeen = ZEQOMModule::Registering();
  ZEQFillDictionary::Register("HostTest.FromModule", FactoryA);
  return ZEQOMModule::Registering();
}
ZEQOMModule* Second() {
  Ran().push_back("Second");
  return ZEQOMModule::Registering();
}
ZEQOMModule* Third() {
  Ran().push_back("Third");
  return ZEQOMModule::Registering();
}
ZEQOMModule* Outside() {
  Ran().push_back("Outside");
  return ZEQOMModule::Registering();
}
} // namespace

TEST_F(ModuleTableTest, RunsExactlyTheFunctionsBetweenTheMarkersInOrder) {
  Ran().clear();
  // The markers are the nulls at indexes 1 and 5, and the module gets the addresses of the markers
  // themselves. The functions at 2, 3 and 4 run, which makes 3; both Outside entries lie beyond
  // the markers and must not run.
  const ZEQOMRegistration table[] = {Outside, nullptr, First, Second, Third, nullptr, Outside};
  ZEQOMModule module(ZEQOMModuleInfo{&table[1], &table[5]});
  // Constructing a module is enough to list it as new; no other call announces it.
  EXPECT_THAT(ZEQOMModule::TakeNewModules(), ElementsAre(&module));

  EXPECT_TRUE(module.IsWellFormed());
  EXPECT_EQ(module.RunRegistrations(), 3);
  EXPECT_THAT(Ran(), ElementsAre("First", "Second", "Third"));
  EXPECT_EQ(registeringSeen, &module);
  // Null again after the run, so that later registrations are not put down to this module.
  EXPECT_EQ(ZEQOMModule::Registering(), nullptr);
}

TEST_F(ModuleTableTest, AFaultInARegistrationPassesThroughAndEndsTheRun) {
  Ran().clear();
  const ZEQOMRegistration table[] = {nullptr, First, Second, nullptr};
  ZEQOMModule module(ZEQOMModuleInfo{&table[0], &table[3]});
  ZEQOMModule::TakeNewModules();
  // The fault strikes inside First, after it has logged its name, so the log holds First alone.
  // The run must clear the registering module on this way out too.
  HostMonitor::Instance().ThrowOn("ZEQFillDictionary::Register");
  EXPECT_THROW(module.RunRegistrations(), HostFault);
  EXPECT_THAT(Ran(), ElementsAre("First"));
  EXPECT_EQ(ZEQOMModule::Registering(), nullptr) << "no module is left registering";
}

TEST_F(ModuleTableTest, AnEmptyTableRunsNothing) {
  Ran().clear();
  const ZEQOMRegistration table[] = {nullptr, nullptr};
  ZEQOMModule module(ZEQOMModuleInfo{&table[0], &table[1]});
  // 0 means a valid table with nothing in it; a malformed one gives -1.
  EXPECT_EQ(module.RunRegistrations(), 0);
  EXPECT_THAT(Ran(), IsEmpty());
}

TEST_F(ModuleTableTest, MalformedTablesAreRefusedAndNothingRuns) {
  Ran().clear();
  // Only the pair of indexes 1 and 3 would be well formed here. Index 0 is First and index 4 is
  // Third, so as markers they are not null; the other rows swap the two markers or leave one out.
  const ZEQOMRegistration table[] = {First, nullptr, Second, nullptr, Third};
  struct Case {
    const char* what;
    ZEQOMModuleInfo info;
  } cases[] = {
      {"no opening marker", {&table[0], &table[3]}},
      {"no closing marker", {&table[1], &table[4]}},
      {"begin past end", {&table[3], &table[1]}},
      {"null begin", {nullptr, &table[3]}},
      {"null end", {&table[1], nullptr}},
  };
  for (const Case& c : cases) {
    ZEQOMModule module(c.info);
    EXPECT_FALSE(module.IsWellFormed()) << c.what;
    EXPECT_EQ(module.RunRegistrations(), -1) << c.what;
  }
  ZEQOMModule::TakeNewModules();
  EXPECT_THAT(Ran(), IsEmpty());
}

TEST_F(ModuleTableTest, NewModulesAreTakenOnceOldestFirst) {
  const ZEQOMRegistration table[] = {nullptr, nullptr};
  ZEQOMModule older(ZEQOMModuleInfo{&table[0], &table[1]});
  ZEQOMModule newer(ZEQOMModuleInfo{&table[0], &table[1]});
  // Both modules share one table, so they are told apart by their own address. Taking the list
  // also empties it, as the next call shows.
  EXPECT_THAT(ZEQOMModule::TakeNewModules(), ElementsAre(&older, &newer));
  EXPECT_THAT(ZEQOMModule::TakeNewModules(), IsEmpty());
}

TEST_F(ModuleTableTest, ForgettingAModuleDropsOnlyItsEntries) {
  const ZEQOMRegistration table[] = {nullptr, First, nullptr};
  ZEQOMModule module(ZEQOMModuleInfo{&table[0], &table[2]});
  ZEQOMModule::TakeNewModules();
  ASSERT_EQ(module.RunRegistrations(), 1);
  // Registered after the run has ended, while no module is registering, so this entry belongs to
  // no module and must survive the Forget below.
  ASSERT_TRUE(ZEQFillDictionary::Register("HostTest.FromHost", FactoryB));
  ASSERT_EQ(ZEQFillDictionary::FindFactory("HostTest.FromModule"), FactoryA);

  ZEQFillDictionary::Forget(&module);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.FromModule"), nullptr);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.FromHost"), FactoryB);
}

namespace {
// Counts calls of the construction routines, also those that give no object. It is a plain global
// that the reset does not know, so the case that reads it sets it to 0 first.
int constructions = 0;
ZEQBaseUnknown* MakeProbe() {
  ++constructions;
  return new Probe;
}
ZEQBaseUnknown* MakeNothing() {
  ++constructions;
  return nullptr;
}
// An object of the base class itself, so it does not match Probe's meta-class.
ZEQBaseUnknown* MakePlainObject() {
  ++constructions;
  return new ZEQBaseUnknown;
}
} // namespace

TEST_F(CreateBOATest, GivesTheInterfaceOfANewObjectAttachedToItsHosts) {
  auto* host = new ZEQBaseUnknown;
  auto* outer = new ZEQBaseUnknown;
  // Taken after the two hosts are made, so they belong to the starting state and may still be
  // alive when the leaks are checked.
  zeq_test::LeakCheck leaks;
  constructions = 0;
  IUnknown* result = ToCreateBOA(host, outer, Probe::MetaObject(), IID_Probe, MakeProbe);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(constructions, 1);

  // The result is typed as IUnknown but points to the IProbe part, the interface that was asked
  // for. That is what makes this cast down valid, and the one to Probe after it.
  auto* probeInterface = static_cast<IProbe*>(result);
  EXPECT_EQ(probeInterface->Answer(), 42);
  auto* probe = static_cast<Probe*>(probeInterface);
  EXPECT_EQ(probe->GetAdhesionHost(), host);
  EXPECT_EQ(probe->GetAdhesionOuter(), outer);
  EXPECT_EQ(probe->GetReferenceCount(), 1u) << "the caller holds the only reference";
  // Were a host counted by the new object, two objects that point at each other could keep each
  // other alive; the caller must therefore keep the hosts alive.
  EXPECT_EQ(host->GetReferenceCount(), 1u) << "hosts are borrowed";

  result->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
  host->Release();
  outer->Release();
}

TEST_F(CreateBOATest, NullOutcomesLeaveNothingBehind) {
  struct Case {
    const char* what;
    ZEQMetaClass* implementation;
    // A reference member, which is fine only because the IIDs are constants that outlive the
    // table.
    const IID& iid;
    ZEQConstructionRoutine construct;
  } cases[] = {
      {"no routine", Probe::MetaObject(), IID_Probe, nullptr},
      {"no implementation class", nullptr, IID_Probe, MakeProbe},
      {"the routine gives no object", Probe::MetaObject(), IID_Probe, MakeNothing},
      {"the object is of another class", Probe::MetaObject(), IID_Probe, MakePlainObject},
      {"the object lacks the interface", Probe::MetaObject(), IID_Unsupported, MakeProbe},
  };
  for (const Case& c : cases) {
    // A new check for each row, so that a leak is put down to the row that caused it. In the last
    // two rows an object has been built before the null result is decided, and it must be released
    // again.
    zeq_test::LeakCheck leaks;
    IUnknown* result = nullptr;
    EXPECT_NO_THROW(result = ToCreateBOA(nullptr, nullptr, c.implementation, c.iid, c.construct))
        << c.what;
    EXPECT_EQ(result, nullptr) << c.what;
    EXPECT_EQ(leaks.NewLiveObjects(), 0) << c.what;
    EXPECT_EQ(leaks.NewReferences(), 0) << c.what;
  }
}

TEST_F(CreateBOATest, AFaultInTheQueryPassesThroughAndLeaksNothing) {
  zeq_test::LeakCheck leaks;
  // The routine has built the object by the time the query throws, so the object has to be
  // released while the fault passes through.
  HostMonitor::Instance().ThrowOn("QueryInterface");
  EXPECT_THROW(ToCreateBOA(nullptr, nullptr, Probe::MetaObject(), IID_Probe, MakeProbe), HostFault);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(CreateBOATest, NoMemoryGivesNull) {
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().FailAllAllocations(true);
  // MakeProbe itself gives null here, since new Probe does, so this ends like the row above whose
  // routine gives no object.
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, Probe::MetaObject(), IID_Probe, MakeProbe), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}
