// SPDX-License-Identifier: Apache-2.0
#include "DesktopCommandLine.h"

#include <map>
#include <vector>

bool DesktopCommandLine::Parse(const std::vector<std::string>& args, DesktopCommandLine& line,
                               std::string& error) {
  const std::map<std::string, std::string DesktopCommandLine::*> valued = {
      {"--settings", &DesktopCommandLine::settings},
      {"--resources", &DesktopCommandLine::resources},
      {"--module", &DesktopCommandLine::module},
      {"--screenshot", &DesktopCommandLine::screenshot},
  };
  const std::map<std::string, bool DesktopCommandLine::*> flags = {
      {"--help", &DesktopCommandLine::help},       {"-h", &DesktopCommandLine::help},
      {"--version", &DesktopCommandLine::version}, {"--memory", &DesktopCommandLine::memory},
      {"--journal", &DesktopCommandLine::journal}, {"--echo", &DesktopCommandLine::echo},
      {"-x", &DesktopCommandLine::echo},           {"--drop-down", &DesktopCommandLine::dropDown},
  };
  DesktopCommandLine parsed;
  bool onlyFiles = false;
  // The messages are worded as zeq-host's, so that both programs say the
  // same of the same mistake.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options, which take no value, may be written together ("-xh").
      for (std::size_t letter = 1; letter < arg.size(); ++letter) {
        auto flag = flags.find(std::string("-") + arg[letter]);
        if (flag == flags.end()) {
          error = std::string("unknown option -") + arg[letter];
          return false;
        }
        parsed.*(flag->second) = true;
      }
      continue;
    }
    const std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    // A long option may be shortened to any prefix that names one option.
    if (!flags.count(name) && !valued.count(name)) {
      std::vector<std::string> matches;
      for (const auto& flag : flags)
        if (flag.first.compare(0, name.size(), name) == 0)
          matches.push_back(flag.first);
      for (const auto& option : valued)
        if (option.first.compare(0, name.size(), name) == 0)
          matches.push_back(option.first);
      if (matches.size() > 1) {
        std::string candidates;
        for (const std::string& match : matches)
          candidates += (candidates.empty() ? "" : " or ") + match;
        error = "option " + name + " is ambiguous (" + candidates + ")";
        return false;
      }
      if (matches.size() == 1)
        name = matches[0];
    }
    if (auto flag = flags.find(name); flag != flags.end()) {
      if (equals != std::string::npos) {
        error = "option " + name + " takes no value";
        return false;
      }
      parsed.*(flag->second) = true;
      continue;
    }
    auto option = valued.find(name);
    if (option == valued.end()) {
      error = "unknown option " + name;
      return false;
    }
    if (equals != std::string::npos)
      parsed.*(option->second) = arg.substr(equals + 1);
    else if (i + 1 < args.size())
      parsed.*(option->second) = args[++i];
    if ((parsed.*(option->second)).empty()) {
      error = "option " + name + " needs a value";
      return false;
    }
  }
  if (!parsed.journal && (parsed.echo || !parsed.screenshot.empty() || parsed.dropDown)) {
    error = "--echo, --screenshot and --drop-down go with --journal";
    return false;
  }
  line = std::move(parsed);
  return true;
}

const char* DesktopCommandLine::Usage() {
  return "Usage: zeq-desktop [OPTION]... [PRODUCT]...\n"
         "       zeq-desktop [OPTION]... --journal [JOURNAL]...\n"
         "The impact tool in the status bar of a desktop CAD/PLM frame: opens the product\n"
         "files given, or replays journals through the real widgets (on the offscreen\n"
         "platform when there is no display) and exits with the replay's status.\n"
         "\n"
         "  --settings DIR     keep preferences, window geometry and recent products in DIR\n"
         "  --memory           keep preferences in memory and save no settings\n"
         "  --resources DIR    message catalogs, icon list and icons from DIR\n"
         "  --module PATH      load this module library instead of the impact module\n"
         "  --journal          the files are journals to replay (\"-\" or none: standard input)\n"
         "  -x, --echo         print each journal line as \"+ LINE\" before what it prints\n"
         "  --screenshot PNG   when the replay ends, write a picture of the window to PNG\n"
         "  --drop-down        open the combo's drop-down before that picture\n"
         "  -h, --help         show this help\n"
         "  --version          show the version\n";
}
