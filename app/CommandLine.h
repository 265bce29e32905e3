#ifndef ZEQ_HOST_COMMAND_LINE_H
#define ZEQ_HOST_COMMAND_LINE_H

#include <string>
#include <vector>

/// The options and journals of one run of zeq-host.
struct CommandLine {
  std::vector<std::string> journals; ///< in order; "-" for standard input
  bool interactive = false;
  bool memory = false;
  bool help = false;
  bool version = false;
  std::string settings;  ///< empty: the default folder
  std::string resources; ///< empty: the project's own
  std::string module;    ///< empty: the built module beside the program

  /// Parses the arguments after the program name. Options may be written
  /// "--opt VALUE" or "--opt=VALUE"; "--" ends them. False with `error` set
  /// for an unknown option, a missing value or -i with journals.
  static bool Parse(const std::vector<std::string>& arguments, CommandLine& line,
                    std::string& error);

  /// The text of --help.
  static const char* Usage();
};

#endif
