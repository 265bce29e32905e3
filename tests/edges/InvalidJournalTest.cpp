// SPDX-License-Identifier: Apache-2.0
// Journals that are not text - malformed UTF-8 of every kind the decoder
// stress file describes, binary files, NUL bytes - and very long lines: one
// error line that names the input, exit status 2, and nothing lost.
#include "HostProcess.h"
#include "JournalCommand.h"
#include "JournalReader.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace {
using namespace zeq_edges;

const char* const Refused = "; it is refused as a whole";
const std::size_t TenMegabytes = 10u << 20;

// The line (from 1) where `text` first holds a NUL byte.
int LineOfFirstNul(const std::string& text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n'));
}

struct BadJournal {
  const char* what;
  std::string content;
  int line;          // where it first goes wrong; 0 when the test cannot know
  std::string holds; // what the error says it holds; empty when unknown
};

// A first line that would write a key: the journal must not run it.
const std::string Before = "prefs set Before yes\n";

std::vector<BadJournal> BadJournals() {
  const std::string stress = ReadFile(ZEQ_UTF8_STRESS_FILE);
  return {
      // The malformed sequences of the decoder stress file, as its lines describe them.
      {"an unexpected continuation byte", Before + "# \x80\n", 2,
       "invalid UTF-8 (byte 0x80) at byte 3"},
      {"a lonely start byte", Before + "# \xC0 x\n", 2, "invalid UTF-8 (byte 0xC0) at byte 3"},
      {"a sequence without its last byte", Before + "# \xF0\x9F\x94\n", 2,
       "invalid UTF-8 (byte 0xF0) at byte 3"},
      {"impossible bytes", Before + "# \xFE\xFF\n", 2, "invalid UTF-8 (byte 0xFE) at byte 3"},
      {"an overlong slash", Before + "# \xC0\xAF\n", 2, "invalid UTF-8 (byte 0xC0) at byte 3"},
      {"the largest overlong sequence", Before + "# \xF8\x87\xBF\xBF\xBF\n", 2,
       "invalid UTF-8 (byte 0xF8) at byte 3"},
      {"an overlong NUL", Before + "# \xC0\x80\n", 2, "invalid UTF-8 (byte 0xC0) at byte 3"},
      {"a lone surrogate", Before + "# \xED\xA0\x80\n", 2, "invalid UTF-8 (byte 0xED) at byte 3"},
      {"a surrogate pair", Before + "# \xED\xA0\x80\xED\xB0\x80\n", 2,
       "invalid UTF-8 (byte 0xED) at byte 3"},
      {"a code point above U+10FFFF", Before + "# \xF4\x90\x80\x80\n", 2,
       "invalid UTF-8 (byte 0xF4) at byte 3"},
      {"the decoder stress file itself", stress, LineOfFirstNul(stress), ""},
      // What users hand the host by mistake.
      {"Latin-1 text", Before + "prefs set Name \"caf\xE9\"\n", 2,
       "invalid UTF-8 (byte 0xE9) at byte 20"},
      {"UTF-16 with a byte order mark", std::string("\xFF\xFEp\0r\0e\0f\0s\0\n\0", 14), 1,
       "invalid UTF-8 (byte 0xFF) at byte 1"},
      {"random bytes", RandomBytes(65536, 11), 0, ""},
      {"the module library", ReadFile(ZEQ_MODULE_LIBRARY), 0, ""},
      {"a NUL byte first", std::string("\0prefs show\n", 12), 1, "a NUL byte at byte 1"},
      {"a NUL byte inside quotes", Before + std::string("prefs set Name \"a\0b\"\n", 21), 2,
       "a NUL byte at byte 18"},
      {"a NUL byte after the last line", Before + std::string("\0", 1), 2, "a NUL byte at byte 1"},
      {"a bad byte at the end of the longest line",
       Before + "# " + std::string(JournalReader::MaxLineBytes - 3, 'x') + "\xC3\n", 2,
       "invalid UTF-8 (byte 0xC3) at byte " + std::to_string(JournalReader::MaxLineBytes)},
      {"a line one byte past the limit",
       Before + "# " + std::string(JournalReader::MaxLineBytes - 1, 'x') + "\n", 2,
       "a line longer than " + std::to_string(JournalReader::MaxLineBytes) + " bytes"},
      {"a 10 MB line", Before + "# " + std::string(TenMegabytes, 'x') + "\n", 2,
       "a line longer than " + std::to_string(JournalReader::MaxLineBytes) + " bytes"},
  };
}

class InvalidJournals : public ::testing::Test {
protected:
  void SetUp() override {
    // A repository with a value, which nothing may change.
    HostResult seeded =
        RunHost({"--settings", settings_, "-"}, "prefs set Kept yes\n", scratch_.Path());
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    stored_ = ReadFile(settings_ + "/" + RepositoryFile);
    ASSERT_FALSE(stored_.empty());
  }

  // The one line of standard error: "NAME:LINE: error: the journal holds ...".
  void ExpectRefused(const HostResult& run, const std::string& name, const BadJournal& c) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << run.err.substr(0, 400);
    const std::string& line = lines[0];
    const std::string start = name + ":" + (c.line ? std::to_string(c.line) + ":" : "");
    EXPECT_TRUE(StartsWith(line, start)) << line;
    EXPECT_NE(line.find(": error: the journal holds " + c.holds), std::string::npos) << line;
    EXPECT_TRUE(EndsWith(line, Refused)) << line;
    EXPECT_TRUE(ReadFile(settings_ + "/" + RepositoryFile) == stored_) << "the repository changed";
  }

  ScratchFolder scratch_;
  std::string settings_ = scratch_ / "settings";
  std::string stored_;
};

TEST_F(InvalidJournals, AreRefusedWholeWithOneLineThatNamesThem) {
  for (const BadJournal& c : BadJournals()) {
    SCOPED_TRACE(c.what);
    WriteFile(scratch_ / "bad.journal", c.content);
    ExpectRefused(RunHost({"--settings", settings_, "bad.journal"}, "", scratch_.Path()),
                  "bad.journal", c);
    // Standard input is read the same way; 10 MB of it only costs time.
    if (c.content.size() < TenMegabytes)
      ExpectRefused(RunHost({"--settings", settings_, "-"}, c.content, scratch_.Path()), "<stdin>",
                    c);
  }
}

// A journal from a pipe is checked into a copy first: a temporary folder
// that takes no more bytes (a file size limit stands in for a full disk,
// which a test cannot make) refuses it with the reason.
TEST_F(InvalidJournals, AJournalWhoseCopyCannotBeKeptIsRefusedWithTheReason) {
  const std::string journal = Before + std::string(200000, '#') + "\nprefs show\n";
  const HostResult run =
      RunHostPrepared({"--settings", settings_, "-"}, journal, scratch_.Path(), {}, [] {
        const rlimit small = {4096, 4096};
        return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &small) == 0;
      });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.ErrLines(),
            std::vector<std::string>{
                "<stdin>: error: cannot keep a copy of the journal: File too large"});
  EXPECT_TRUE(ReadFile(settings_ + "/" + RepositoryFile) == stored_) << "the repository changed";
}

// The shell carries out each line as it comes: a bad one is refused alone.
TEST_F(InvalidJournals, TheShellRefusesEachBadLineAndGoesOn) {
  std::string input = "prefs set First 1\n";
  for (const BadJournal& c : BadJournals())
    input += c.content + "\n";
  input += "prefs set Last 2\n";
  HostResult run = RunHost({"-i", "--settings", settings_}, input, scratch_.Path());
  // Fed through a pipe, the shell exits with the status of the lines it refused.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(RawControl(run.err), "");
  for (const std::string& line : run.ErrLines())
    EXPECT_TRUE(StartsWith(line, "error: ")) << line.substr(0, 200);
  for (const char* refusal : {"error: the line holds invalid UTF-8 (byte 0xC0) at byte 3",
                              "error: the line holds a NUL byte at byte 1"})
    EXPECT_NE(run.err.find(std::string(refusal) + "\n"), std::string::npos) << refusal;
  const auto stored = ReadStored(settings_ + "/" + RepositoryFile);
  for (const char* key : {"First", "Last", "Kept"})
    EXPECT_TRUE(stored.count(key)) << key;
}

// Lines up to the limit run whole; past the limit a journal is refused (see
// above), and so is a line of more words than a line may have.
TEST_F(InvalidJournals, LinesUpToTheLimitsRunOrFailOnOneLineAndLoseNothing) {
  const std::size_t limit = JournalReader::MaxLineBytes;
  const std::string value(limit - std::string("prefs set Big \"\"").size(), 'y');
  std::string words;
  for (std::size_t i = 0; i < JournalCommand::MaxWords; ++i)
    words += i ? " w" : "w";
  struct Case {
    const char* what;
    std::string content;
    int status;
    const char* error; // the whole error line after "long.journal:"; null for none
    const char* saved; // a key that must be stored afterwards
  } cases[] = {
      {"a comment of the longest line", "# " + std::string(limit - 2, 'y') + "\nprefs set A yes\n",
       0, nullptr, "A"},
      {"a value that fills the longest line", "prefs set Big \"" + value + "\"\nprefs set B yes\n",
       0, nullptr, "B"},
      {"the longest line with an open quote",
       Before + "prefs set Open \"" + std::string(limit - 16, 'y') + "\n", 2,
       "2: error: a quote is left open", "Before"},
      {"as many words as a line may have", Before + words + "\n", 2,
       "2: error: unknown command \"w\"", "Before"},
      {"one word more", Before + words + " w\n", 2, "2: error: the line has more than 4096 words",
       "Before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(scratch_ / "long.journal", c.content);
    HostResult run = RunHost({"--settings", settings_, "long.journal"}, "", scratch_.Path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.error ? std::string("long.journal:") + c.error + "\n" : "");
    const auto stored = ReadStored(settings_ + "/" + RepositoryFile);
    EXPECT_TRUE(stored.count(c.saved));
    EXPECT_TRUE(stored.count("Kept"));
  }
  const auto stored = ReadStored(settings_ + "/" + RepositoryFile);
  EXPECT_TRUE(stored.count("Big") && stored.at("Big") == value) << "the long value changed";

  // An unknown command of the longest line: one short line, and the session
  // ends as quit does.
  WriteFile(scratch_ / "long.journal", "prefs set Later yes\n" + std::string(limit, 'y') + "\n");
  HostResult run = RunHost({"--settings", settings_, "long.journal"}, "", scratch_.Path());
  EXPECT_EQ(run.status, 2);
  ASSERT_EQ(run.ErrLines().size(), 1u);
  const std::string start = "long.journal:2: error: unknown command \"yyyy";
  EXPECT_TRUE(StartsWith(run.err, start)) << run.err.substr(0, 100);
  // The line quotes the start of the word and gives its size, not all of it.
  EXPECT_LT(run.err.size(), 200u);
  EXPECT_NE(run.err.find("... (" + std::to_string(limit) + " bytes)"), std::string::npos)
      << run.err.substr(0, 200);
  EXPECT_TRUE(ReadStored(settings_ + "/" + RepositoryFile).count("Later"));
}

// A name past the limit of a history field is recorded shortened, with one
// warning; the entry stays whole in the five lists.
TEST_F(InvalidJournals, ANameLongerThanAHistoryFieldIsRecordedShortened) {
  const std::string name(64u << 10, 'n');
  HostResult run = RunHost({"--settings", settings_, "-"},
                           "load\nstart\nwindow open doc\ncomponent big name=" + name +
                               "x type=Part\nselect doc big\nimpact\n",
                           scratch_.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "zeq-host: warning: the name of selected component 1 is longer than "
                     "65536 bytes; the history keeps its beginning\n");
  const auto stored = ReadStored(settings_ + "/" + RepositoryFile);
  EXPECT_TRUE(stored.at("MRUName") == name) << stored.at("MRUName").size();
  EXPECT_EQ(stored.at("MRUNameTYPE"), "Part");
}

} // namespace
