// SPDX-License-Identifier: Apache-2.0
// Input without bounds - journals of millions of lines, a line of many
// megabytes through the shell's pipe, resource files that are FIFOs, devices
// or far too large - costs a bounded amount of memory, never blocks, and is
// told in one line that names it.
#include "HostProcess.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
using namespace zeq_edges;

// An address space the host runs in with room to spare, but far less than
// holding any of the inputs below whole would take.
constexpr rlim_t AddressSpace = 100u << 20;

bool LimitMemory() {
  const rlimit limit = {AddressSpace, AddressSpace};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The address sanitizer reserves far more address space than any limit
// that would show the fault.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_A_MEMORY_LIMIT() GTEST_SKIP() << "the address sanitizer needs the address space"
#else
#define SKIP_UNDER_A_MEMORY_LIMIT() (void)0
#endif

TEST(BoundedInput, AJournalOfMillionsOfLinesRunsInLittleMemory) {
  SKIP_UNDER_A_MEMORY_LIMIT();
  ScratchFolder scratch;
  const std::string settings = scratch / "settings";
  // Three million empty lines, then one that writes a key.
  const std::string journal = std::string(3'000'000, '\n') + "prefs set Last yes\n";
  WriteFile(scratch / "long.journal", journal);
  for (bool fromStdin : {false, true}) {
    SCOPED_TRACE(fromStdin ? "standard input" : "a file");
    HostResult run = RunHostPrepared({"--settings", settings, fromStdin ? "-" : "long.journal"},
                                     fromStdin ? journal : "", scratch.Path(), {}, LimitMemory);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadStored(settings + "/" + RepositoryFile).count("Last"));
    fs::remove(settings + "/" + RepositoryFile);
  }
}

TEST(BoundedInput, TheShellFedByAPipeRefusesAnOverlongLineAndGoesOn) {
  ScratchFolder scratch;
  const std::string settings = scratch / "settings";
  struct Case {
    const char* what;
    std::size_t length; // of the comment line that is too long
    bool limited;       // run under the memory limit
  } cases[] = {
      {"a line of 3 MiB", 3u << 20, false},
      {"a line of 150 MiB under a memory limit of 100 MiB", 150u << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
    if (c.limited)
      continue;
#endif
    const std::string input =
        "prefs set First 1\n#" + std::string(c.length, 'x') + "\nprefs set Last 2\n";
    HostResult run = RunHostPrepared(
        {"-i", "--settings", settings}, input, scratch.Path(), {},
        c.limited ? LimitMemory : [] { return true; });
    // Fed through a pipe, the shell exits with the status of the line it refused.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "error: the line is longer than 1048576 bytes\n");
    const auto stored = ReadStored(settings + "/" + RepositoryFile);
    EXPECT_TRUE(stored.count("First"));
    EXPECT_TRUE(stored.count("Last")) << "the line after it ran";
    fs::remove(settings + "/" + RepositoryFile);
  }
}

// A copy of the resources with one file replaced by something else.
enum class Planted { Fifo, LinkToDevZero, Huge };

void Plant(const std::string& path, Planted what) {
  fs::remove(path);
  if (what == Planted::Fifo)
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  else if (what == Planted::LinkToDevZero)
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
  else
    WriteFile(path, std::string(32u << 20, '#'));
}

// The icon list is read at start, and refused there; a catalog is read when
// the module first asks for one of its texts, and skipped with a warning.
TEST(BoundedInput, AResourceThatIsNoRegularFileOrHugeIsToldInOneLine) {
  const std::string icons = "/icons.list";
  const std::string catalog = "/catalogs/ZEQPLMToolbarImpactHeader.catalog";
  const std::string iconsRefused = "zeq-host: error: cannot read the icon list ";
  const std::string catalogSkipped = "zeq-host: warning: ";
  struct Case {
    const char* what;
    const std::string& file;
    Planted planted;
    std::string said; // what comes after the file's path
  } cases[] = {
      {"an icon list that is a FIFO", icons, Planted::Fifo, ": it is a FIFO, not a regular file"},
      {"an icon list linked to /dev/zero", icons, Planted::LinkToDevZero,
       ": it is a device, not a regular file"},
      {"an icon list of 32 MiB", icons, Planted::Huge, ": it is larger than 1048576 bytes"},
      {"a catalog that is a FIFO", catalog, Planted::Fifo,
       ": cannot read the message catalog: it is a FIFO, not a regular file"},
      {"a catalog linked to /dev/zero", catalog, Planted::LinkToDevZero,
       ": cannot read the message catalog: it is a device, not a regular file"},
      {"a catalog of 32 MiB", catalog, Planted::Huge,
       ": cannot read the message catalog: it is larger than 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string resources = scratch / "resources";
    fs::copy(ZEQ_RESOURCES_FOLDER, resources, fs::copy_options::recursive);
    Plant(resources + c.file, c.planted);
    HostResult run = RunHost({"--memory", "--resources", resources, "-"},
                             "load\nstart\nwindow open W\nrefresh\ncombo\n", scratch.Path());
    const bool atStart = &c.file == &icons;
    EXPECT_EQ(run.status, atStart ? 2 : 0) << run.err;
    EXPECT_EQ(run.out.find("combo: ") != std::string::npos, !atStart) << run.out;
    EXPECT_EQ(run.err,
              (atStart ? iconsRefused : catalogSkipped) + resources + c.file + c.said + "\n");
  }
}

} // namespace
