// SPDX-License-Identifier: Apache-2.0
// Names that try to leave their folder - catalog, language, icon and
// repository names with separators, "..", NUL bytes or absolute paths -
// read and write nothing outside it. Decoy catalogs wait at every place an
// escape would reach: reading one would warn about its malformed line.
#include "HostProcess.h"
#include "JournalCommand.h"
#include "ScratchFolder.h"
#include "SqlitePreferenceStorage.h"
#include "TextChecks.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
using namespace zeq_edges;
using namespace std::string_literals;

const char* const CatalogFile = "ZEQPLMToolbarImpactHeader.catalog";
const char* const DecoyText =
    "decoy was read\n"
    "ZEQPLMToolbarImpactHeader.ReadyForSelection.StartMsg = \"decoy text\"\n";

// scratch/outer/inner/{resources,settings}: three levels of ".." above the
// catalogs still land inside the scratch folder, where every change shows.
struct Layout {
  ScratchFolder scratch;
  std::string inner = scratch / "outer/inner";
  std::string resources = inner + "/resources";
  std::string settings = inner + "/settings";

  Layout() {
    fs::create_directories(settings);
    fs::permissions(settings, fs::perms::owner_all);
    fs::copy(ZEQ_RESOURCES_FOLDER, resources, fs::copy_options::recursive);
    for (const std::string& folder :
         {scratch.Path(), scratch / "outer", inner, resources, resources + "/catalogs"}) {
      WriteFile(folder + "/decoy.catalog", DecoyText);
      fs::create_directories(folder + "/decoy");
      WriteFile(folder + "/decoy/" + CatalogFile, DecoyText);
      if (folder != resources + "/catalogs")
        WriteFile(folder + "/" + CatalogFile, DecoyText);
    }
  }
};

TEST(EscapingNames, CatalogLanguageAndIconNamesReachNoFileOutsideTheResources) {
  Layout layout;
  const std::string absolute = layout.scratch / "decoy";
  WriteFile(layout.resources + "/icons.list", ReadFile(layout.resources + "/icons.list") +
                                                  "../decoy\n" + absolute + "\n..\n" + "a\\b\n");
  const std::vector<std::string> escapes = {"../decoy",  "../../decoy", "../../../decoy",
                                            "..",        "decoy/..",    "decoy/../../../decoy",
                                            "..\\decoy", absolute,      absolute + "/../decoy"};
  // Only the last language is a folder name; it must still be used.
  std::string journal = "env set LANGUAGE " +
                        JournalCommand::Quote("../../decoy:..:.:decoy/..:" + absolute + ":de") +
                        "\n";
  for (const std::string& name : escapes)
    journal += "message " + JournalCommand::Quote(name) + " Key Text\nicon " +
               JournalCommand::Quote(name) + "\n";
  // A NUL byte cannot even reach a name: the shell refuses the line.
  journal += "message \"decoy\0/../../decoy\" Key Text\nicon \"decoy\0/../../decoy\"\n"s;
  // Types name the icons the combo asks for.
  journal += "prefs set MRUName One/Two/Three\n";
  journal += "prefs set MRUNameTYPE " + JournalCommand::Quote("../..\\..\\decoy/.") + "\n";
  journal += "load\nstart\nrefresh\ncombo\n";
  const FolderSnapshot before = Snapshot(layout.scratch.Path());

  HostResult run = RunHost({"-i", "--settings", layout.settings, "--resources", layout.resources},
                           journal, layout.scratch.Path());
  // Fed through a pipe, the shell exits with the status of the lines it refused.
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err.find("decoy.catalog"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(CatalogFile), std::string::npos) << run.err;
  int iconRefusals = 0, listRefusals = 0, nulRefusals = 0;
  for (const std::string& line : run.ErrLines()) {
    if (StartsWith(line, "error: the icon name \""))
      ++iconRefusals;
    else if (StartsWith(line, "error: the line holds a NUL byte"))
      ++nulRefusals;
    else if (StartsWith(line, "zeq-host: warning: " + layout.resources + "/icons.list: the icon"))
      ++listRefusals;
    else
      ADD_FAILURE() << "unexpected: " << line;
  }
  // Every escaping icon name is refused, from the journal and from the list
  // ("decoy/.." holds ".." too).
  EXPECT_EQ(iconRefusals, static_cast<int>(escapes.size()));
  EXPECT_EQ(listRefusals, 4);
  EXPECT_EQ(nulRefusals, 2);
  EXPECT_NE(run.out.find("* 0 \"Bereit zur Auswahl\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("decoy text"), std::string::npos) << run.out;
  EXPECT_EQ(Differences(before, Snapshot(layout.scratch.Path())),
            "+ outer/inner/settings/ROQImpactCombo.sqlite3\n"
            "+ outer/inner/settings/ROQImpactCombo.sqlite3.lock\n");
}

// No journal chooses a repository name, so the names are given to the
// storage the host installs, through the host's repositories.
TEST(EscapingNames, RepositoryNamesNeverLeaveTheSettingsFolder) {
  Layout layout;
  std::vector<std::string> warnings;
  ZEQSysPreferenceRepository::SetStorageFactory([&](const std::string& name) {
    return SqlitePreferenceStorage::Make(layout.settings, name,
                                         [&](const std::string& w) { warnings.push_back(w); });
  });
  struct Case {
    std::string name;
    const char* file; // the file it may make in the settings folder, or null
  };
  const std::string absolute = layout.scratch / "escaped";
  const Case cases[] = {
      {"../escaped", nullptr},
      {"../../escaped", nullptr},
      {"../../../escaped", nullptr},
      {absolute, nullptr},
      {"a/b", nullptr},
      {"a\\b", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {".hidden", nullptr},
      {"...", nullptr},
      {"line\nbreak", nullptr},
      {std::string(201, 'x'), nullptr},
      // What a C string keeps of a name holding a NUL byte stays a plain name.
      {std::string("cut\0/../../escaped", 18), "cut.sqlite3"},
      {"a..b", "a..b.sqlite3"},
      {"\u2215etc\u2215passwd", "\u2215etc\u2215passwd.sqlite3"}, // look-alike slashes
      {"~", "~.sqlite3"},
  };
  const FolderSnapshot before = Snapshot(layout.scratch.Path());
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (c.file) {
      expected.push_back(std::string("+ outer/inner/settings/") + c.file);
      expected.push_back(std::string("+ outer/inner/settings/") + c.file + ".lock");
    }
    ZEQSysPreferenceRepository* repository =
        ZEQSysPreferenceRepository::GetPreferenceRepository(c.name.c_str());
    if (!repository)
      continue;
    ZEQUnicodeString value("saved");
    EXPECT_EQ(repository->WritePreference("Key", &value), 1);
    EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  }
  ZEQSysPreferenceRepository::ResetAll();
  EXPECT_TRUE(warnings.empty());
  const std::string found = Differences(before, Snapshot(layout.scratch.Path()));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SplitLines(found), expected) << found;
}

} // namespace
