// SPDX-License-Identifier: Apache-2.0
// The set-up both front ends run before their session: what stops it, with
// the message both programs print, and where it finds the module.
#include "SessionSetup.h"
#include "CommandError.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exercises the set-up that runs before a session: the refusals of Prepare, its in-memory mode,
// its search for the module, and the hook called while a storage waits for a lock. Each test works
// below its own temporary folder, which starts with an empty resources folder and a plain file to
// misuse as a folder. Warnings are collected in the fixture, so a test can tell a warning from a
// refusal, which arrives as a CommandError.
class SessionSetupTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-setup.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    fs::create_directories(folder + "/resources");
    std::ofstream(folder + "/file") << "not a folder\n";
    // The environment belongs to the whole process: a value from the shell or an earlier test
    // would otherwise change what Prepare sees.
    unsetenv("ZEQ_SETTINGS_WAIT_MS");
    unsetenv("ZEQ_MODULE_PATH");
  }
  void TearDown() override {
    unsetenv("ZEQ_SETTINGS_WAIT_MS");
    unsetenv("ZEQ_MODULE_PATH");
    fs::remove_all(folder);
  }

  std::string folder;
  std::vector<std::string> warnings;
  Warn warn = [this](const std::string& text) { warnings.push_back(text); };
};

struct RefusalCase {
  const char* what;
  const char* resources; // below the test's folder
  const char* settings;  // below the test's folder
  const char* wait;      // ZEQ_SETTINGS_WAIT_MS, or null
  const char* problem;   // FOLDER stands for the test's folder
};

// Each row spoils one input and leaves the others usable, so the message can only be about that
// one. The settings folder need not exist yet, which is why /settings serves as a good value.
const RefusalCase RefusalCases[] = {
    {"no resources folder", "/missing", "/settings", nullptr,
     "the resources folder FOLDER/missing does not exist"},
    {"resources that are a file", "/file", "/settings", nullptr,
     "the resources folder FOLDER/file does not exist"},
    {"settings that are a file", "/resources", "/file", nullptr,
     "cannot use the settings folder FOLDER/file: it is not a folder"},
    {"settings below a file", "/resources", "/file/settings", nullptr,
     "cannot use the settings folder FOLDER/file/settings: Not a directory"},
    {"a wait that is no number", "/resources", "/settings", "soon",
     "ZEQ_SETTINGS_WAIT_MS must be a number of milliseconds from 0 to 600000"},
};

TEST_F(SessionSetupTest, RefusesWhatStopsTheSessionInOneLine) {
  for (const RefusalCase& c : RefusalCases) {
    SCOPED_TRACE(c.what);
    // A row without a wait clears the variable, so that no row inherits the value of the one
    // before.
    if (c.wait)
      setenv("ZEQ_SETTINGS_WAIT_MS", c.wait, 1);
    else
      unsetenv("ZEQ_SETTINGS_WAIT_MS");
    std::string problem = c.problem;
    // Puts the real folder in for each FOLDER, 6 characters long: FOLDER/missing becomes something
    // like /tmp/zeq-setup.abc123/missing. The search restarts at the beginning each time, so it
    // ends only if the folder's own path does not contain the word.
    for (std::size_t at; (at = problem.find("FOLDER")) != std::string::npos;)
      problem.replace(at, 6, folder);
    try {
      SessionSetup::Prepare({folder + c.resources, folder + c.settings, "", false}, warn);
      ADD_FAILURE() << "prepared";
    } catch (const CommandError& refused) {
      EXPECT_EQ(refused.what(), problem);
    }
    EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(SessionSetupTest, InMemoryTheSettingsAreNeitherCheckedNorKept) {
  // This wait and the plain file given as settings folder are both refused in RefusalCases; here
  // the last field, true for in memory, lets them pass.
  setenv("ZEQ_SETTINGS_WAIT_MS", "soon", 1);
  const SessionSetup::Prepared prepared =
      SessionSetup::Prepare({folder + "/resources", folder + "/file", "", true}, warn);
  EXPECT_EQ(prepared.resources, folder + "/resources");
  EXPECT_EQ(prepared.settings, "");
}

// A front end's hook sees every wait of the storages installed, and may
// cancel it: the load then fails at once, as one that waited in vain.
TEST_F(SessionSetupTest, TheWaitHookSeesAndCancelsWaitsForALock) {
  const std::string settings = folder + "/settings";
  SessionSetup::InstallStorage(settings, warn);
  ZEQUnicodeString value("v");
  // A real save comes first because it leaves the lock file behind, which the open below does not
  // create.
  ASSERT_EQ(
      ZEQSysPreferenceRepository::GetPreferenceRepository("Prefs")->WritePreference("K", &value),
      1);
  ASSERT_EQ(ZEQSysPreferenceRepository::Opened("Prefs")->SaveRepository(), 1);
  // Drops the repository already opened, so that asking for Prefs again has to load it from the
  // file.
  ZEQSysPreferenceRepository::ResetAll();
  const int held = open((settings + "/Prefs.sqlite3.lock").c_str(), O_RDWR | O_CLOEXEC);
  // A flock belongs to the open file, not to the process, so this descriptor shuts out the
  // storage's own although both are in one process.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::vector<std::string> waitedFor;
  SessionSetup::SetPreferenceWaitHook([&](const StoreWaitProgress& progress) {
    waitedFor.push_back(progress.path);
    return false;
  });
  // Ten minutes, the longest wait accepted: the load can only end promptly if the hook's false
  // really cancels it.
  setenv("ZEQ_SETTINGS_WAIT_MS", "600000", 1);
  SessionSetup::InstallStorage(settings, warn);
  // A load that failed still yields a repository; the failure shows in the warning checked below.
  ASSERT_NE(ZEQSysPreferenceRepository::GetPreferenceRepository("Prefs"), nullptr);
  // The hook refers to the local waitedFor, so it must be gone before that is.
  SessionSetup::SetPreferenceWaitHook(nullptr);
  close(held);
  ZEQSysPreferenceRepository::ResetAll();
  // One entry, as the first call already cancelled the wait; the path reported is the database's,
  // not the lock file's.
  EXPECT_EQ(waitedFor, std::vector<std::string>{settings + "/Prefs.sqlite3"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("(the wait was cancelled)"), std::string::npos) << warnings[0];
}

TEST_F(SessionSetupTest, FindsTheModuleInTheFirstFolderThatHoldsIt) {
  fs::create_directories(folder + "/first");
  fs::create_directories(folder + "/second");
  // An empty file is enough, since Prepare only looks for the module and does not load it.
  std::ofstream(folder + "/second/libPlug.so") << "";
  setenv("ZEQ_MODULE_PATH", (folder + "/first:" + folder + "/second").c_str(), 1);
  SessionSetup::Prepared prepared =
      SessionSetup::Prepare({folder + "/resources", "", "Plug", true}, warn);
  EXPECT_EQ(prepared.options.modulePath, folder + "/second/libPlug.so");
  ASSERT_GE(prepared.options.commandFolders.size(), 2u);
  EXPECT_EQ(prepared.options.commandFolders[0], folder + "/first");
  EXPECT_EQ(prepared.options.commandFolders[1], folder + "/second");

  // A module found in no folder is not refused here: the path returned is the one it would have in
  // the first folder.
  prepared = SessionSetup::Prepare({folder + "/resources", "", "Gone", true}, warn);
  EXPECT_EQ(prepared.options.modulePath, folder + "/first/libGone.so");
}

} // namespace
