// SPDX-License-Identifier: Apache-2.0
#include "DesktopCommandLine.h"

#include "CommandError.h"
#include "CommandLineParser.h"

namespace {
// The options every Qt program reads, with one dash or two; each is left in
// the arguments for QApplication, which takes it out.
const struct {
  // Compared without its dashes; Parse adds both spellings in front.
  const char* name;
  // True where a value follows the option. Parse hands this on to the parser, except for
  // "platform", for which it passes true itself.
  bool takesValue;
} QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"display", true},         {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};
} // namespace

// Collects the option handlers first, then lets the parser run them over `args`. The handlers
// write straight into the local `line`, so it has to outlive the parser's work. The words the
// parser returns become the files.
DesktopCommandLine DesktopCommandLine::Parse(const std::vector<std::string>& args) {
  DesktopCommandLine line;
  std::vector<CommandLineParser::Option> options = CommandLineParser::SharedOptions(
      line.settings, line.memory, line.resources, line.module, line.echo, line.help, line.version);
  // `target` is itself a reference, so the inner lambda's capture refers to the field of `line`
  // and not to a local of `flag`. The handler stays valid after `flag` returns, for as long as
  // `line` lives.
  auto flag = [](bool& target) { return [&target](const std::string&) { target = true; }; };
  options.push_back(
      {"settings-server", 0, true, [&line](const std::string& value) { line.server = value; }});
  options.push_back({"journal", 0, false, flag(line.journal)});
  options.push_back(
      {"screenshot", 0, true, [&line](const std::string& value) { line.screenshot = value; }});
  options.push_back({"drop-down", 0, false, flag(line.dropDown)});
  // The list is moved away here, so any further option has to be pushed before this line.
  CommandLineParser parser(std::move(options));
  // Each name is registered twice: "style" gives "-style" and "--style", which makes 32 words from
  // the 16 entries.
  for (const auto& option : QtOptions)
    for (const char* dashes : {"-", "--"}) {
      const std::string word = dashes + std::string(option.name);
      // Only the platform has a handler, because `line.platform` reports it to the caller; the
      // other values are not kept here.
      if (word == "-platform" || word == "--platform")
        parser.PassBy(word, true, [&line](const std::string& value) { line.platform = value; });
      else
        parser.PassBy(word, option.takesValue);
    }
  line.files = parser.Parse(args);
  // Checked after the whole line is parsed, so the order of the options does not matter: "--echo
  // --journal" passes as "--journal --echo" does. An empty screenshot name counts as none given.
  if (!line.journal && (line.echo || !line.screenshot.empty() || line.dropDown))
    throw CommandError("--echo, --screenshot and --drop-down go with --journal");
  return line;
}

// One string literal put together from adjacent pieces, so the pointer stays valid for the whole
// run and is not to be freed. Nothing ties the text to the options pushed in Parse: an option
// added there needs its line here too.
const char* DesktopCommandLine::Usage() {
  return "Usage: zeq-desktop [OPTION]... [PRODUCT]...\n"
         "       zeq-desktop [OPTION]... --journal [JOURNAL]...\n"
         "The impact tool in the status bar of a desktop CAD/PLM frame: opens the product\n"
         "files given, or replays journals through the real widgets (on the offscreen\n"
         "platform when there is no display) and exits with the replay's status.\n"
         "\n"
         "  --settings DIR     keep preferences, window geometry and recent products in DIR\n"
         "  --settings-server CONNINFO\n"
         "                     keep preferences on this PostgreSQL server (a libpq\n"
         "                     connection string or URI; default $ZEQ_SETTINGS_SERVER),\n"
         "                     with this workstation's copy in --settings; passwords\n"
         "                     only in ~/.pgpass, PGPASSFILE or a service file\n"
         "  --memory           keep preferences in memory and save no settings\n"
         "  --resources DIR    message catalogs, icon list and icons from DIR\n"
         "  --module PATH      load this module library instead of the impact module\n"
         "  --journal          the files are journals to replay (\"-\" or none: standard input)\n"
         "  -x, --echo         print each journal line as \"+ LINE\" before what it prints\n"
         "  --screenshot PNG   when the replay ends, write a picture of the window to PNG\n"
         "  --drop-down        open the combo's drop-down before that picture\n"
         "  -h, --help         show this help\n"
         "  --version          show the version, the copyright and the licence\n"
         "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are given to Qt.\n"
         "\n"
         "Without --settings (or ZEQ_SETTINGS_DIR) the window's place, panels and recent\n"
         "products are kept in $XDG_STATE_HOME/zeq-host/zeq-desktop.ini. Tools, Offer\n"
         "Clearing the History starts the Impact box with a line that clears its history\n"
         "from the next start on, as ROQNav_IG_ClearHistory set in the environment does.\n";
}
