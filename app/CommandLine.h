// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMMAND_LINE_H
#define ZEQ_HOST_COMMAND_LINE_H

#include <string>
#include <vector>

/// The options and journals of one run of zeq-host.
struct CommandLine {
  enum class Colour { Auto, Always, Never };

  std::vector<std::string> journals; ///< in order; "-" for standard input
  bool interactive = false;
  bool memory = false;
  bool echo = false; ///< print each journal line before what it prints
  bool help = false;
  bool version = false;
  Colour colour = Colour::Auto;
  std::string settings;  ///< empty: the default folder
  std::string resources; ///< empty: $ZEQ_RESOURCES_DIR, else the installed ones
  std::string module;    ///< empty: the impact module; a NAME or a PATH

  /// Parses the arguments after the program name, as getopt_long does: a
  /// long option may be shortened to any prefix that names one option,
  /// values are given as "--opt VALUE" or "--opt=VALUE", options and
  /// journals may be mixed, and "--" ends the options. False with `error`
  /// set for an unknown or ambiguous option, a missing, empty or unexpected
  /// value, a colour that is not auto, always or never, or -i with journals.
  static bool Parse(const std::vector<std::string>& arguments, CommandLine& line,
                    std::string& error);

  /// The text of --help, no line longer than 80 columns.
  static const char* Usage();
};

#endif
