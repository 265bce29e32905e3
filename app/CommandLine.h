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
  std::string server;    ///< empty: $ZEQ_SETTINGS_SERVER, else none
  std::string resources; ///< empty: $ZEQ_RESOURCES_DIR, else the installed ones
  std::string module;    ///< empty: the impact module; a NAME or a PATH

  /// Parses the arguments after the program name by the rules both host
  /// programs share (CommandLineParser). Throws CommandError naming the
  /// option for an unknown or ambiguous one, a missing, empty or unexpected
  /// value, a colour that is not auto, always or never, or -i with journals.
  static CommandLine Parse(const std::vector<std::string>& arguments);

  /// The text of --help, no line longer than 80 columns.
  static const char* Usage();
};

#endif
