// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_COMMAND_LINE_H
#define ZEQ_DESKTOP_DESKTOP_COMMAND_LINE_H

#include <string>
#include <vector>

/// What zeq-desktop was asked to do. The options it shares with zeq-host
/// mean the same; the files are products to open, or with --journal the
/// journals to replay through the widgets ("-" or none: standard input).
struct DesktopCommandLine {
  bool help = false;
  bool version = false;
  bool memory = false;
  bool journal = false;
  bool echo = false;
  bool dropDown = false;
  std::string settings;
  std::string resources;
  std::string module;
  std::string screenshot;
  std::vector<std::string> files;

  /// False with a message naming the word at fault.
  static bool Parse(const std::vector<std::string>& args, DesktopCommandLine& line,
                    std::string& error);
  static const char* Usage();
};

#endif
