// SPDX-License-Identifier: Apache-2.0
#include "CommandLine.h"

#include <cstring>

#include <getopt.h>

namespace {
// ':' first: a missing value is told apart from an unknown option.
const char ShortOptions[] = ":hix";
enum LongOnly { Settings = 256, Memory, Resources, Module, ColourOption, Version };

const option LongOptions[] = {
    {"settings", required_argument, nullptr, Settings},
    {"memory", no_argument, nullptr, Memory},
    {"resources", required_argument, nullptr, Resources},
    {"module", required_argument, nullptr, Module},
    {"color", required_argument, nullptr, ColourOption},
    {"echo", no_argument, nullptr, 'x'},
    {"interactive", no_argument, nullptr, 'i'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

// What getopt_long refused in `argument`, in words: it reports only that it
// refused, so the long options are matched again here.
std::string Refusal(const std::string& argument) {
  if (argument.compare(0, 2, "--") != 0)
    return "unknown option " + argument;
  const std::string name = argument.substr(2, argument.find('=') - 2);
  std::vector<const option*> matches;
  for (const option* o = LongOptions; o->name; ++o) {
    if (name == o->name) {
      matches.assign(1, o);
      break;
    }
    if (!name.empty() && std::strncmp(o->name, name.c_str(), name.size()) == 0)
      matches.push_back(o);
  }
  if (matches.empty())
    return "unknown option --" + name;
  if (matches.size() > 1) {
    std::string candidates;
    for (const option* o : matches)
      candidates += (candidates.empty() ? "--" : " or --") + std::string(o->name);
    return "option --" + name + " is ambiguous (" + candidates + ")";
  }
  const std::string full = std::string("--") + matches.front()->name;
  const bool valued = argument.find('=') != std::string::npos;
  return matches.front()->has_arg == no_argument && valued ? "option " + full + " takes no value"
                                                           : "option " + full + " needs a value";
}
} // namespace

bool CommandLine::Parse(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& error) {
  line = CommandLine();
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.push_back("zeq-host");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies)
    argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // getopt_long keeps its state in globals: 0 starts it afresh, and the
  // messages are ours.
  optind = 0;
  opterr = 0;
  int found;
  while ((found = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr)) != -1) {
    const std::string value = optarg ? optarg : "";
    if (found == '?' || found == ':') {
      // optopt is the letter of a refused short option, or the val of a long
      // one refused for its value: a letter too for --help, --interactive
      // and --echo. No short option takes a value, so only an unknown letter
      // is a short refusal; a long one is in the argument just passed.
      const bool isShort =
          optopt > 0 && optopt < Settings && !std::strchr(ShortOptions + 1, optopt);
      error = isShort ? std::string("unknown option -") + static_cast<char>(optopt)
                      : Refusal(argv[optind - 1]);
      return false;
    }
    if (optarg && value.empty()) {
      for (const option* o = LongOptions; o->name; ++o)
        if (o->val == found)
          error = std::string("option --") + o->name + " needs a value";
      return false;
    }
    switch (found) {
    case Settings:
      line.settings = value;
      break;
    case Resources:
      line.resources = value;
      break;
    case Module:
      line.module = value;
      break;
    case ColourOption:
      if (value == "auto")
        line.colour = Colour::Auto;
      else if (value == "always")
        line.colour = Colour::Always;
      else if (value == "never")
        line.colour = Colour::Never;
      else {
        error = "option --color takes auto, always or never, not " + value;
        return false;
      }
      break;
    case Memory:
      line.memory = true;
      break;
    case Version:
      line.version = true;
      break;
    case 'x':
      line.echo = true;
      break;
    case 'i':
      line.interactive = true;
      break;
    case 'h':
      line.help = true;
      break;
    }
  }
  // Journals mixed with options have been moved after them.
  line.journals.assign(argv.begin() + optind, argv.end() - 1);
  if (line.interactive && !line.journals.empty()) {
    error = "-i takes no journal";
    return false;
  }
  return true;
}

const char* CommandLine::Usage() {
  return "usage: zeq-host [OPTION]... [JOURNAL]...\n"
         "       zeq-host [OPTION]... -i\n"
         "Replay journals in one session (\"-\" reads standard input), or run the\n"
         "interactive shell (-i, the default with no journal on a terminal).\n"
         "\n"
         "  -i, --interactive   run the shell\n"
         "  -x, --echo          print each journal line, as \"+ LINE\", before its output\n"
         "      --settings=DIR  folder of the preference repositories (default\n"
         "                      $ZEQ_SETTINGS_DIR, else $XDG_CONFIG_HOME/zeq-host,\n"
         "                      else ~/.config/zeq-host)\n"
         "      --memory        keep preferences in memory only\n"
         "      --resources=DIR message catalogs and icons (default $ZEQ_RESOURCES_DIR,\n"
         "                      else the installed ones)\n"
         "      --module=NAME   the module to load: a library path, or NAME found as\n"
         "                      libNAME.so in $ZEQ_MODULE_PATH, then the modules folder\n"
         "                      (default ZEQImmToolbarImpact)\n"
         "      --color=WHEN    colour the shell: auto (default), always or never;\n"
         "                      auto means a terminal, NO_COLOR empty and TERM not dumb\n"
         "  -h, --help          print this help\n"
         "      --version       print the version\n"
         "\n"
         "Long options may be shortened to any unambiguous prefix.\n"
         "The journal commands: type help in the shell, or see zeq-host(1).\n";
}
