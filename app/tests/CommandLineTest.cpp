// SPDX-License-Identifier: Apache-2.0
// zeq-host's command line: what it accepts by getopt_long's rules, what it
// refuses and in which words, and the help text's shape.
#include "CommandLine.h"
#include "CommandError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One line that must parse. `args` leaves out the program's name, so its first word is already an
// option or a journal.
struct Accepted {
  Args args;
  // What the line must hold, as "field=value" pairs in a fixed order.
  std::string summary;
};

// Journals come first, in the order given; the other fields follow in the order of the tests
// below, wherever their options stood on the line. Each pair ends in a space, so the expected
// strings do too, and a field at its default adds nothing: an empty summary means a line of
// defaults.
std::string Summary(const CommandLine& line) {
  std::string s;
  for (const std::string& journal : line.journals)
    s += "journal=" + journal + " ";
  if (line.interactive)
    s += "interactive ";
  if (line.memory)
    s += "memory ";
  if (line.echo)
    s += "echo ";
  if (line.help)
    s += "help ";
  if (line.version)
    s += "version ";
  // Auto adds nothing, so the row `--color=never --color=auto` expects "": the later option must
  // have replaced the earlier one.
  if (line.colour != CommandLine::Colour::Auto)
    s += line.colour == CommandLine::Colour::Always ? "colour=always " : "colour=never ";
  if (!line.settings.empty())
    s += "settings=" + line.settings + " ";
  if (!line.server.empty())
    s += "server=" + line.server + " ";
  if (!line.resources.empty())
    s += "resources=" + line.resources + " ";
  if (!line.module.empty())
    s += "module=" + line.module + " ";
  return s;
}

// A long name may be cut to a prefix that fits one option: `--settings-s` is the server, while
// `--settings` is itself, an exact name, though a longer one begins with it. An option that needs
// a value takes the next word whatever it looks like, so `--settings --memory` names a folder;
// after `--`, words are journals even with a leading dash.
const Accepted AcceptedCases[] = {
    {{}, ""},
    {{"a.journal", "-", "b.journal"}, "journal=a.journal journal=- journal=b.journal "},
    {{"--settings", "dir"}, "settings=dir "},
    {{"--settings=dir"}, "settings=dir "},
    {{"--settings=dir", "--res", "r", "--mod=m"}, "settings=dir resources=r module=m "},
    {{"--settings-s", "service=zeq", "--settings", "d"}, "settings=d server=service=zeq "},
    {{"--settings=a=b"}, "settings=a=b "},
    {{"--mem", "--vers", "--he"}, "memory help version "},
    {{"-ix"}, "interactive echo "},
    {{"--echo", "--interactive"}, "interactive echo "},
    {{"a.journal", "--memory", "b.journal"}, "journal=a.journal journal=b.journal memory "},
    {{"--", "--memory", "-x"}, "journal=--memory journal=-x "},
    {{"--color=always"}, "colour=always "},
    {{"--col", "never"}, "colour=never "},
    {{"--color=never", "--color=auto"}, ""},
    {{"--settings", "--memory"}, "settings=--memory "},
    {{"", "-"}, "journal= journal=- "},
};

TEST(CommandLineTest, AcceptsWhatGetoptLongWouldAccept) {
  for (const Accepted& c : AcceptedCases) {
    std::string shown;
    for (const std::string& a : c.args)
      shown += a + " ";
    // Caught here, a refusal fails its own row and the loop goes on to the next.
    try {
      EXPECT_EQ(Summary(CommandLine::Parse(c.args)), c.summary) << shown;
    } catch (const CommandError& error) {
      ADD_FAILURE() << shown << ": " << error.what();
    }
  }
}

// `error` is the whole message, compared word for word.
struct Refused {
  Args args;
  const char* error;
};

// The message names the full option even when a prefix was typed (`--he=1` tells of --help), and
// the one letter at fault in a group (`-iq` tells of -q). An empty value counts as none, and -i
// with a journal is refused in either order.
const Refused RefusedCases[] = {
    {{"--bogus"}, "unknown option --bogus"},
    {{"--bogus=1"}, "unknown option --bogus"},
    {{"-q"}, "unknown option -q"},
    {{"-iq"}, "unknown option -q"},
    {{"--m"}, "option --m is ambiguous (--memory or --module)"},
    {{"--settings"}, "option --settings needs a value"},
    {{"--set"}, "option --set is ambiguous (--settings or --settings-server)"},
    {{"--settings-server="}, "option --settings-server needs a value"},
    {{"--settings="}, "option --settings needs a value"},
    {{"--settings", ""}, "option --settings needs a value"},
    {{"--memory=yes"}, "option --memory takes no value"},
    {{"--interactive=yes"}, "option --interactive takes no value"},
    {{"--he=1"}, "option --help takes no value"},
    {{"-qx", "--memory"}, "unknown option -q"},
    {{"--color=sometimes"}, "option --color takes auto, always or never, not sometimes"},
    {{"-i", "a.journal"}, "-i takes no journal"},
    {{"a.journal", "--interactive"}, "-i takes no journal"},
};

TEST(CommandLineTest, RefusesWithAMessageNamingTheOption) {
  for (const Refused& c : RefusedCases) {
    try {
      CommandLine::Parse(c.args);
      // Reached only when Parse returned without throwing.
      ADD_FAILURE() << c.error << ": accepted";
    } catch (const CommandError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

TEST(CommandLineTest, ParsesAfreshEachTime) {
  // A refused line leaves nothing behind for the next one.
  EXPECT_THROW(CommandLine::Parse({"-x", "--bogus"}), CommandError);
  // Had the -x of the refused line stayed set, this summary would end in "echo ".
  EXPECT_EQ(Summary(CommandLine::Parse({"a.journal"})), "journal=a.journal ");
}

TEST(CommandLineTest, HelpFitsEightyColumnsAndListsEveryOption) {
  std::istringstream help(CommandLine::Usage());
  std::string text;
  for (std::string row; std::getline(help, row);) {
    // getline has taken the newline off, so 80 counts the row's own characters; the next line puts
    // the newline back for the searches below.
    EXPECT_LE(row.size(), 80u) << row;
    text += row + "\n";
  }
  for (const char* option :
       {"-i, --interactive", "-x, --echo", "--settings=DIR", "--memory", "--resources=DIR",
        "--module=NAME", "--color=WHEN", "-h, --help", "--version", "zeq-host(1)"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

} // namespace
