#include "CommandLine.h"

bool CommandLine::Parse(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& error) {
  line = CommandLine();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      line.journals.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument, value;
    bool hasValue = false;
    std::size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    std::string* target = name == "--settings"    ? &line.settings
                          : name == "--resources" ? &line.resources
                          : name == "--module"    ? &line.module
                                                  : nullptr;
    if (target) {
      if (!hasValue) {
        if (i + 1 == arguments.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        value = arguments[++i];
      }
      if (value.empty()) {
        error = "option " + name + " needs a value";
        return false;
      }
      *target = value;
      continue;
    }
    bool* flag = name == "--memory"                 ? &line.memory
                 : name == "-i"                     ? &line.interactive
                 : name == "-h" || name == "--help" ? &line.help
                 : name == "--version"              ? &line.version
                                                    : nullptr;
    if (!flag || hasValue) {
      error =
          hasValue && flag ? "option " + name + " takes no value" : "unknown option " + argument;
      return false;
    }
    *flag = true;
  }
  if (line.interactive && !line.journals.empty()) {
    error = "-i takes no journal";
    return false;
  }
  return true;
}

const char* CommandLine::Usage() {
  return "usage: zeq-host [options] [JOURNAL ...]   replay journals (\"-\" reads standard input)\n"
         "       zeq-host [options] -i              interactive shell (the default with no\n"
         "                                          journal on a terminal)\n"
         "options:\n"
         "  --settings DIR    folder of the preference repositories (default\n"
         "                    $ZEQ_SETTINGS_DIR, else $XDG_CONFIG_HOME/zeq-host,\n"
         "                    else ~/.config/zeq-host)\n"
         "  --memory          keep preferences in memory only\n"
         "  --resources DIR   message catalogs and icons (default: the project's own)\n"
         "  --module PATH     the module library to load (default: the built\n"
         "                    ZEQImmToolbarImpact beside zeq-host)\n"
         "  -h, --help        print this help\n"
         "  --version         print the version\n";
}
