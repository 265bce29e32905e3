// SPDX-License-Identifier: Apache-2.0
#include "CommandLine.h"

#include "CommandError.h"
#include "CommandLineParser.h"

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::vector<CommandLineParser::Option> options = CommandLineParser::SharedOptions(
      line.settings, line.memory, line.resources, line.module, line.echo, line.help, line.version);
  options.push_back({"color", 0, true, [&line](const std::string& value) {
                       if (value == "auto")
                         line.colour = Colour::Auto;
                       else if (value == "always")
                         line.colour = Colour::Always;
                       else if (value == "never")
                         line.colour = Colour::Never;
                       else
                         throw CommandError("option --color takes auto, always or never, not " +
                                            value);
                     }});
  options.push_back(
      {"settings-server", 0, true, [&line](const std::string& value) { line.server = value; }});
  options.push_back(
      {"interactive", 'i', false, [&line](const std::string&) { line.interactive = true; }});
  line.journals = CommandLineParser(std::move(options)).Parse(arguments);
  if (line.interactive && !line.journals.empty())
    throw CommandError("-i takes no journal");
  return line;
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
         "      --settings-server=CONNINFO\n"
         "                      keep the preferences on this PostgreSQL server (a libpq\n"
         "                      connection string or URI; default $ZEQ_SETTINGS_SERVER,\n"
         "                      else none), with this workstation's copy in --settings;\n"
         "                      passwords only in ~/.pgpass, PGPASSFILE or a service file\n"
         "      --memory        keep preferences in memory only\n"
         "      --resources=DIR message catalogs and icons (default $ZEQ_RESOURCES_DIR,\n"
         "                      else the installed ones)\n"
         "      --module=NAME   the module to load: a library path, or NAME found as\n"
         "                      libNAME.so in $ZEQ_MODULE_PATH, then the modules folder\n"
         "                      (default ZEQImmToolbarImpact)\n"
         "      --color=WHEN    colour the shell: auto (default), always or never;\n"
         "                      auto means a terminal, NO_COLOR empty and TERM not dumb\n"
         "  -h, --help          print this help\n"
         "      --version       print the version, the copyright and the licence\n"
         "\n"
         "Long options may be shortened to any unambiguous prefix.\n"
         "The journal commands: type help in the shell, or see zeq-host(1).\n";
}
