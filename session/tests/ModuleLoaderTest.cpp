// SPDX-License-Identifier: Apache-2.0
// Loading module libraries: each way a library can be unfit, and a load
// that leaves nothing behind once unloaded.
#include "ModuleLoader.h"

#include "ZEQFillDictionary.h"

#include <gtest/gtest.h>

#include <string>

#include <dlfcn.h>

namespace {

std::string Fixture(const char* name) {
  return std::string(ZEQ_FIXTURE_FOLDER) + "/" + name;
}

// Asks the dynamic linker whether the library at `path` is resident, without bringing it in: with
// RTLD_NOLOAD, dlopen yields a handle only for a library that is already loaded.
bool InProcess(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // A successful probe adds a reference of its own. Unless it is given back, the probe itself
  // would keep the library resident and later checks would fail.
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

struct FailureCase {
  const char* library; // in the fixture folder
  const char* why;     // what the error must say
};

// The null `library` in the last row ends the loop over the table, so new cases go above it.
const FailureCase FailureCases[] = {
    {"libNoSuchModule.so", "no such file"},
    {"libFixtureNotALibrary.so", "cannot be loaded"},
    {"libFixtureMissingSymbol.so", "does not export VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact"},
    {"libFixtureNoModule.so", "made 0 module objects known"},
    {"libFixtureOpenTable.so", "malformed registration table"},
    {nullptr, nullptr},
};

TEST(ModuleLoaderTest, RefusesEachUnfitLibraryNamingItAndWhy) {
  ZEQFillDictionary::Clear();
  for (const FailureCase* c = FailureCases; c->library; ++c) {
    const std::string path = Fixture(c->library);
    // A new loader for each case, still alive when the checks below run: a refused library must be
    // gone through Load itself, not through the loader's destructor.
    ModuleLoader loader;
    const Expected<void> loaded = loader.Load(path);
    ASSERT_FALSE(loaded) << c->library;
    const std::string& error = loaded.Error();
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c->why), std::string::npos) << error;
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_FALSE(InProcess(path)) << c->library << " stayed loaded";
  }
  // No refused library left an entry behind.
  EXPECT_EQ(ZEQFillDictionary::FindFactory("FixtureHeader"), nullptr);
}

TEST(ModuleLoaderTest, UnloadingForgetsTheEntriesAndTheLibrary) {
  ZEQFillDictionary::Clear();
  const std::string path = Fixture("libFixtureWellFormed.so");
  ModuleLoader loader;
  const Expected<void> loaded = loader.Load(path);
  ASSERT_TRUE(loaded) << loaded.Error();
  EXPECT_NE(loader.Module(), nullptr);
  // Found here, so that its absence after Unload shows a removal and not an entry that was never
  // made.
  EXPECT_NE(ZEQFillDictionary::FindFactory("FixtureHeader"), nullptr);
  const Expected<void> again = loader.Load(path);
  ASSERT_FALSE(again) << "a second module while one is loaded";
  EXPECT_EQ(again.Error(), "a module is already loaded");
  loader.Unload();
  EXPECT_EQ(ZEQFillDictionary::FindFactory("FixtureHeader"), nullptr);
  // One Unload has to be enough even after the refused second Load; a dlopen reference left over
  // from that attempt would keep the library resident here.
  EXPECT_FALSE(InProcess(path));
}

TEST(ModuleLoaderTest, LoadsTheImpactModuleAndFindsItsAddin) {
  ZEQFillDictionary::Clear();
  ModuleLoader loader;
  const Expected<void> loaded = loader.Load(ZEQ_MODULE_PATH);
  ASSERT_TRUE(loaded) << loaded.Error();
  // The implementation is looked up by a pair of names, the factory below by a single one; both
  // must resolve while the module is loaded.
  EXPECT_NE(ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact"),
            nullptr);
  EXPECT_NE(ZEQFillDictionary::FindFactory("ZEQPLMToolbarImpactHeader"), nullptr);
  loader.Unload();
  EXPECT_EQ(ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact"),
            nullptr);
  EXPECT_FALSE(InProcess(ZEQ_MODULE_PATH));
}

} // namespace
