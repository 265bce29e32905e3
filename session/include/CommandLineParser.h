// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMMAND_LINE_PARSER_H
#define ZEQ_HOST_COMMAND_LINE_PARSER_H

#include <functional>
#include <string>
#include <vector>

/// Reads a host program's arguments from one table of options, by the rules
/// of getopt_long: a long option may be shortened to any prefix that names
/// one option, a value is given as "--opt VALUE" or "--opt=VALUE", letters
/// that take no value may be written together ("-xh"), options and operands
/// may be mixed, and "--" ends the options. Options another layer reads
/// (a toolkit's own) may be passed by, with their values, exactly as named.
class CommandLineParser {
public:
  struct Option {
    const char* name; ///< long name, without the dashes
    char letter;      ///< short name; 0 for none
    bool takesValue;
    /// Receives the value ("" for an option without one); may throw
    /// CommandError for a value it refuses.
    std::function<void(const std::string& value)> apply;
  };

  /// The options every host program shares, in this order: settings,
  /// memory, resources, module, echo (-x), help (-h), version. The targets
  /// must outlive the parser.
  static std::vector<Option> SharedOptions(std::string& settings, bool& memory,
                                           std::string& resources, std::string& module, bool& echo,
                                           bool& help, bool& version);

  explicit CommandLineParser(std::vector<Option> options) : options_(std::move(options)) {}
  /// Words taken as they are and left for another reader: `word` as
  /// written ("-platform"), followed by a value when `takesValue`; `seen`,
  /// if any, receives that value.
  void PassBy(const std::string& word, bool takesValue,
              std::function<void(const std::string& value)> seen = {});

  /// Applies every option of `arguments` (those after the program's name)
  /// and returns the operands in order. Throws CommandError naming the
  /// option for one unknown or ambiguous, or a value missing, empty or not
  /// expected.
  std::vector<std::string> Parse(const std::vector<std::string>& arguments) const;

private:
  const Option& Long(const std::string& name) const;

  std::vector<Option> options_;
  struct Passed {
    std::string word;
    bool takesValue;
    std::function<void(const std::string& value)> seen;
  };
  std::vector<Passed> passed_;
};

#endif
