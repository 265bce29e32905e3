// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_COMMAND_LINE_H
#define ZEQ_DESKTOP_DESKTOP_COMMAND_LINE_H

#include <string>
#include <vector>

/// What zeq-desktop was asked to do. The options it shares with zeq-host
/// mean the same and are read by the same rules; the files are products to
/// open, or with --journal the journals to replay through the widgets ("-"
/// or none: standard input). Qt's own options are left to Qt.
struct DesktopCommandLine {
  bool help = false;
  bool version = false;
  bool memory = false;
  bool journal = false;
  bool echo = false;
  bool dropDown = false;
  std::string settings;
  std::string server; ///< a settings server; empty: $ZEQ_SETTINGS_SERVER, else none
  std::string resources;
  std::string module;
  std::string screenshot;
  /// The platform Qt was told to use (-platform NAME), if any.
  std::string platform;
  std::vector<std::string> files;

  /// Throws CommandError with a message naming the word at fault.
  static DesktopCommandLine Parse(const std::vector<std::string>& args);
  static const char* Usage();
};

#endif
