// SPDX-License-Identifier: Apache-2.0
// How a session ends with its preferences: every header saves as it goes,
// then the session, and the user waits once for a storage that is held.
#include "HostReset.h"
#include "HostSession.h"
#include "StreamOutput.h"
#include "ZEQPreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A storage another process holds: it reads, and refuses every write.
struct HeldStorage : ZEQPreferenceStorage {
  std::vector<bool> waitedAtSave; // whether each Apply was allowed to wait
  bool waiting = true;

  bool Load(ZEQPreferenceValues&) override { return true; }
  bool Apply(const Change&, ZEQPreferenceValues&) override {
    waitedAtSave.push_back(waiting);
    return false;
  }
  std::string Failure() const override { return "held.sqlite3: database is locked"; }
  void SetWaiting(bool allowed) override { waiting = allowed; }
};

TEST(SessionEndTest, SavesThatFailAsTheSessionEndsWaitForTheStorageOnce) {
  zeq_test::ResetHost();
  HeldStorage* storage = nullptr;
  ZEQSysPreferenceRepository::SetStorageFactory([&](const std::string&) {
    auto made = std::make_unique<HeldStorage>();
    storage = made.get();
    return made;
  });
  std::ostringstream out, err;
  {
    StreamOutput output(out, err);
    HostSession session(HostSession::Options{ZEQ_MODULE_PATH, {"."}, false, nullptr}, output);
    session.LoadModule();
    session.StartTool();
    session.OpenWindow("a");
    session.OpenWindow("b");
    ASSERT_NE(storage, nullptr);
    session.End();
    EXPECT_EQ(session.SaveFailure().rfind("cannot save the preferences held.sqlite3: ", 0), 0u)
        << session.SaveFailure();
  }
  // The prototype, the copy of each window, then the session itself.
  ASSERT_EQ(storage->waitedAtSave.size(), 4u);
  EXPECT_EQ(storage->waitedAtSave, (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(storage->waiting) << "a later session waits again";
  zeq_test::ResetHost();
}

// A session that never used the preferences does not read them as it ends,
// nor wait for them while another program holds them.
TEST(SessionEndTest, ASessionThatNeverUsedThePreferencesLeavesThemAlone) {
  zeq_test::ResetHost();
  int made = 0;
  ZEQSysPreferenceRepository::SetStorageFactory([&](const std::string&) {
    ++made;
    return std::make_unique<HeldStorage>();
  });
  std::ostringstream out, err;
  StreamOutput output(out, err);
  HostSession session(HostSession::Options{ZEQ_MODULE_PATH, {"."}, false, nullptr}, output);
  session.DefineComponent("bolt", "Bolt", nullptr, true);
  session.End();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(session.SaveFailure(), "");
  zeq_test::ResetHost();
}

} // namespace
