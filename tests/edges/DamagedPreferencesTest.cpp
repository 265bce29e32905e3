// SPDX-License-Identifier: Apache-2.0
// Preference files the host did not write as it writes them: damaged files
// and foreign databases are moved aside with one warning while the session
// goes on; sound files with odd values are shown as far as they go and keep
// what they hold.
#include "HostProcess.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {
using namespace zeq_edges;

// Shows the combo before and after a selection, then writes one key as an
// outside writer, which saves it.
const char* const Session = "load\n"
                            "start\n"
                            "component A name=Alpha type=Part\n"
                            "window open W\n"
                            "refresh\n"
                            "combo\n"
                            "select W A\n"
                            "combo\n"
                            "prefs set After yes\n";
// What Session prints when no history was loaded. The comparison is exact, so a single entry
// surviving from a damaged file would fail it.
const char* const EmptyToolShown = "combo: 1 line\n"
                                   "* 0 \"Ready for selection\"\n"
                                   "combo: 1 line\n"
                                   "* 0 \"Alpha\"\n";

// A repository the host wrote: a history of 20 long names, so that the file
// spans a dozen pages.
std::string SoundFile(const ScratchFolder& scratch) {
  // Each name is "N", its number and 2000 letters, so the list comes to 40069 bytes, nearly ten
  // pages of 4096. The types list gets the same 20 entries, keeping the two in step.
  std::string names, types;
  for (int i = 0; i < 20; ++i) {
    names += (i ? "/N" : "N") + std::to_string(i) + std::string(2000, 'z');
    types += i ? "/Part" : "Part";
  }
  // The host writes the file itself, so its table is laid out as the host expects. MRUNameTYPE and
  // PromptStatus are needed too: later cases damage exactly those rows.
  HostResult made = RunHost({"--settings", scratch / "seed", "-"},
                            "prefs set MRUName " + names + "\nprefs set MRUNameTYPE " + types +
                                "\nprefs set-int PromptStatus 1\n",
                            scratch.Path());
  // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that yields a
  // value.
  EXPECT_EQ(made.status, 0) << made.err;
  return ReadFile(scratch / "seed" + "/" + RepositoryFile);
}

// One way to damage a repository file. `make` either builds a file from nothing and ignores
// `sound`, or starts from those bytes and spoils one thing.
struct DamagedCase {
  const char* what;
  // Writes the damaged file at `path`; `sound` is a file the host wrote.
  std::function<void(const std::string& path, const std::string& sound)> make;
};

const DamagedCase DamagedCases[] = {
    {"truncated inside the header", [](auto& p, auto& s) { WriteFile(p, s.substr(0, 100)); }},
    {"truncated to its first page", [](auto& p, auto& s) { WriteFile(p, s.substr(0, 4096)); }},
    {"truncated inside a page",
     [](auto& p, auto& s) { WriteFile(p, s.substr(0, s.size() / 2 + 1000)); }},
    {"random bytes", [](auto& p, auto&) { WriteFile(p, RandomBytes(16384, 7)); }},
    {"random pages behind a database header",
     [](auto& p, auto&) {
       // The length 16 keeps the NUL that ends SQLite's magic string; without it the header would
       // be cut at 15 bytes. With 8176 random bytes the file is 8192 long, two pages of 4096.
       WriteFile(p, std::string("SQLite format 3\0", 16) + RandomBytes(8176, 8));
     }},
    {"a database of other tables",
     [](auto& p, auto&) {
       ExecuteSql(p, "CREATE TABLE invoices (number INTEGER, total REAL);"
                     "INSERT INTO invoices VALUES (1, 9.5)");
     }},
    {"a view in place of the preference table",
     [](auto& p, auto&) {
       // The view offers the right name and columns, so a plain SELECT would succeed and show
       // "Pump"; only the kind of schema object gives it away.
       ExecuteSql(p, "CREATE VIEW preference AS SELECT 'MRUName' AS key, 'Pump' AS text,"
                     " NULL AS integers");
     }},
    {"a preference table of other columns",
     [](auto& p, auto&) {
       ExecuteSql(p, "CREATE TABLE preference (name TEXT, value TEXT);"
                     "INSERT INTO preference VALUES ('MRUName', 'Pump')");
     }},
    {"a preference table without a primary key",
     [](auto& p, auto&) {
       // The columns have the right names, but nothing keeps a key from occurring twice.
       ExecuteSql(p, "CREATE TABLE preference (key TEXT, text TEXT, integers TEXT);"
                     "INSERT INTO preference VALUES ('MRUName', 'Pump', NULL)");
     }},
    {"a preference table keyed by integers",
     [](auto& p, auto&) {
       // SQLite takes only integers in an INTEGER PRIMARY KEY, so a key such as "After" could
       // never be saved here.
       ExecuteSql(p, "CREATE TABLE preference (key INTEGER PRIMARY KEY, text TEXT, integers TEXT)");
     }},
    {"a strict preference table whose texts must be integers",
     [](auto& p, auto&) {
       // STRICT makes SQLite refuse a text that is no integer, so storing "yes" under After would
       // fail.
       ExecuteSql(p, "CREATE TABLE preference (key TEXT PRIMARY KEY NOT NULL, text INTEGER,"
                     " integers INTEGER) STRICT");
     }},
    // Anything beside the table could run with the user's rights, or hide
    // what the table holds.
    {"a trigger on the preference table",
     [](auto& p, auto& s) {
       // The sound file is written first, so that the trigger is the only thing wrong with it.
       // Left in place, it would drop all other keys at each insert.
       WriteFile(p, s);
       ExecuteSql(p, "CREATE TRIGGER w AFTER INSERT ON preference BEGIN"
                     " DELETE FROM preference WHERE key <> new.key; END");
     }},
    {"a view beside the preference table",
     [](auto& p, auto& s) {
       WriteFile(p, s);
       ExecuteSql(p, "CREATE VIEW shown AS SELECT key FROM preference");
     }},
    {"an index of its own on the preference table",
     [](auto& p, auto& s) {
       WriteFile(p, s);
       ExecuteSql(p, "CREATE INDEX texts ON preference (text)");
     }},
    {"a second table",
     [](auto& p, auto& s) {
       WriteFile(p, s);
       ExecuteSql(p, "CREATE TABLE notes (line TEXT)");
     }},
    {"a key that is a blob",
     [](auto& p, auto& s) {
       // A TEXT column does not convert blobs, so the key really is stored as a blob.
       WriteFile(p, s);
       ExecuteSql(p, "UPDATE preference SET key = x'00FF' WHERE key = 'MRUNameTYPE'");
     }},
    {"integers that are words",
     [](auto& p, auto& s) {
       WriteFile(p, s);
       ExecuteSql(p, "UPDATE preference SET integers = 'one' WHERE key = 'PromptStatus'");
     }},
    {"integers beyond 32 bits",
     [](auto& p, auto& s) {
       // 4294967296 is 2^32, one more than even an unsigned 32-bit integer can hold.
       WriteFile(p, s);
       ExecuteSql(p, "UPDATE preference SET integers = '4294967296' WHERE key = 'PromptStatus'");
     }},
};

TEST(DamagedPreferences, AreMovedAsideWithOneWarningAndTheSessionGoesOn) {
  ScratchFolder scratch;
  const std::string sound = SoundFile(scratch);
  // The truncation cases rely on this size: above 32768 bytes, half the file plus 1000 lies well
  // past the first page and still short of the end.
  ASSERT_GT(sound.size(), 8u * 4096);
  for (const DamagedCase& c : DamagedCases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that no case meets the files another one moved aside or created.
    const std::string settings = scratch / (std::string("case ") + c.what);
    const std::string path = settings + "/" + RepositoryFile;
    std::filesystem::create_directories(settings);
    std::filesystem::permissions(settings, std::filesystem::perms::owner_all);
    c.make(path, sound);
    // Read back after the damage, since the SQL cases change the file through SQLite and only the
    // result on disk can be compared later.
    const std::string damaged = ReadFile(path);

    HostResult run = RunHost({"--settings", settings, "-"}, Session, scratch.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyToolShown);
    const std::vector<std::string> warnings = run.ErrLines();
    // Must be an ASSERT: the checks below index warnings[0].
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string start = "zeq-host: warning: the preferences " + path + " are damaged (";
    const std::string end = "); moved aside to " + path + ".damaged; ROQImpactCombo starts empty";
    EXPECT_TRUE(StartsWith(warnings[0], start)) << warnings[0];
    EXPECT_TRUE(EndsWith(warnings[0], end)) << warnings[0];
    // The reason between the brackets is free text. Being longer than both fixed parts together
    // means that it holds at least one character and that the two matches do not overlap.
    EXPECT_GT(warnings[0].size(), start.size() + end.size()) << "no reason given";
    // Kept as it was, beside a new file that took the session's saves.
    EXPECT_TRUE(ReadFile(path + ".damaged") == damaged) << "the file moved aside differs";
    const auto stored = ReadStored(path);
    EXPECT_TRUE(stored.count("After") && stored.at("After") == "yes");
    // A second session must start without a warning, which shows that the new file is sound and
    // that the one moved aside is not picked up again.
    HostResult next = RunHost({"--settings", settings, "-"}, "prefs show\n", scratch.Path());
    EXPECT_EQ(next.err, "");
    EXPECT_NE(next.out.find("After = \"yes\"\n"), std::string::npos) << next.out;
  }
}

// A value put into an otherwise sound repository. `names` and `types` run from oldest to newest,
// while `shown` runs the other way, as the combo lists them.
struct OddValueCase {
  const char* what;
  std::string names; // the bytes of MRUName
  bool asBlob;
  std::string types;
  std::vector<std::string> shown; // the combo's history lines, most recent first
  // False where the bytes are not valid UTF-8: the entries then have to survive in number, but not
  // byte for byte.
  bool keptExactly;               // an impact leaves the old bytes as they were
};

// Has to stay above OddValueCases, which copies it while being initialized; within one file such
// objects are built in order of definition.
const std::string Megabyte(1 << 20, 'H');

// Control bytes are expected as escapes and invalid UTF-8 as U+FFFD (EF BF BD). So
// \x01\x02\xFF\xFE shows two escapes and two replacement characters, and \xC0\xAF gives two
// replacements. The explicit length 13 keeps "Bad\0Name/Pump" from ending at its NUL.
const OddValueCase OddValueCases[] = {
    {"a name of 1 MB",
     "Pump/" + Megabyte,
     false,
     "Part/Part",
     {"\"" + Megabyte + "\" icon=\"Part\"", "\"Pump\" icon=\"Part\""},
     true},
    {"a name holding a NUL byte",
     std::string("Bad\0Name/Pump", 13),
     false,
     "Part/Part",
     {"\"Pump\" icon=\"Part\"", "\"Bad\\x00Name\" icon=\"Part\""},
     true},
    {"binary bytes stored as a blob",
     std::string("\x01\x02\xFF\xFE/Pump"),
     true,
     "Part/Part",
     {"\"Pump\" icon=\"Part\"", "\"\\x01\\x02\xEF\xBF\xBD\xEF\xBF\xBD\" icon=\"Part\""},
     false},
    {"invalid UTF-8",
     "\xC0\xAF/caf\xE9/Pump",
     false,
     "Part/Part/Part",
     {"\"Pump\" icon=\"Part\"", "\"caf\xEF\xBF\xBD\" icon=\"Part\"",
      "\"\xEF\xBF\xBD\xEF\xBF\xBD\" icon=\"Part\""},
     false},
};

std::size_t Entries(const std::string& list) {
  return Split(list, '/').size();
}

TEST(DamagedPreferences, OddHistoryValuesAreShownAsFarAsTheyGoAndKept) {
  ScratchFolder scratch;
  for (const OddValueCase& c : OddValueCases) {
    SCOPED_TRACE(c.what);
    const std::string settings = scratch / (std::string("case ") + c.what);
    const std::string path = settings + "/" + RepositoryFile;
    // Counted from the types, which are plain text in every case, so odd bytes in the names cannot
    // disturb the number.
    const std::size_t count = Entries(c.types);
    std::string placeholders = "P";
    for (std::size_t i = 1; i < count; ++i)
      placeholders += "/P";
    // The host creates the repository with harmless names, as many as there are types, for example
    // "P/P/P" for three. Only then are the bytes of MRUName replaced behind its back, so the value
    // is the only odd thing in the file.
    HostResult seeded =
        RunHost({"--settings", settings, "-"},
                "prefs set MRUName " + placeholders + "\nprefs set MRUNameTYPE " + c.types + "\n",
                scratch.Path());
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    StoreRawText(path, "MRUName", c.names, c.asBlob);

    HostResult shown =
        RunHost({"--settings", settings, "-"}, "load\nstart\nrefresh\ncombo\n", scratch.Path());
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(RawControl(shown.out), "");
    std::vector<std::string> lines = SplitLines(shown.out);
    // Two lines come before the history, the line count and entry 0, so two names make four lines.
    // The loop below indexes by this, hence the ASSERT.
    ASSERT_EQ(lines.size(), 2 + c.shown.size()) << shown.out.substr(0, 400);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      // Only the start of each line is compared; the rest is left open.
      const std::string start = "  " + std::to_string(i + 1) + " " + c.shown[i];
      EXPECT_TRUE(StartsWith(lines[2 + i], start))
          << "line " << i + 1 << ": " << lines[2 + i].substr(0, 200);
    }
    // Shown, not rewritten: the session changed no history.
    EXPECT_EQ(ReadStored(path).at("MRUName"), c.names);

    // A new session whose impact adds an entry, so the host now has to write back the odd list it
    // read.
    HostResult impact = RunHost({"--settings", settings, "-"},
                                "load\nstart\ncomponent N name=New type=Part\nwindow open W\n"
                                "select W N\nimpact\n",
                                scratch.Path());
    EXPECT_EQ(impact.status, 0);
    EXPECT_EQ(impact.err, "");
    const auto stored = ReadStored(path);
    const std::string& names = stored.at("MRUName");
    // Every old entry is still there, with the new one last, in all five lists.
    EXPECT_EQ(Entries(names), count + 1) << names.substr(0, 200);
    // New entries go to the end of the stored list, although the combo shows the most recent
    // first.
    EXPECT_EQ(Split(names, '/').back(), "New");
    for (const char* list :
         {"MRUNameTYPE", "MRUNameUUID", "MRUNameContextName", "MRUNameContextUUID"})
      EXPECT_EQ(Entries(stored.at(list)), count + 1) << list;
    if (c.keptExactly) {
      // Compared inside EXPECT_TRUE, so that a failure prints 200 bytes and not two texts of a
      // megabyte.
      EXPECT_TRUE(names == c.names + "/New") << names.substr(0, 200);
    }
  }
}

} // namespace
