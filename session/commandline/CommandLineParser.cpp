// SPDX-License-Identifier: Apache-2.0
#include "CommandLineParser.h"

#include "CommandError.h"

// Each entry writes straight into the caller's variable when its option is read. An option not
// given leaves its variable as it was, and a text option given twice keeps the last value.
std::vector<CommandLineParser::Option>
CommandLineParser::SharedOptions(std::string& settings, bool& memory, std::string& resources,
                                 std::string& module, bool& echo, bool& help, bool& version) {
  auto text = [](std::string& target) {
    return [&target](const std::string& value) { target = value; };
  };
  auto flag = [](bool& target) { return [&target](const std::string&) { target = true; }; };
  return {
      {"settings", 0, true, text(settings)},   {"memory", 0, false, flag(memory)},
      {"resources", 0, true, text(resources)}, {"module", 0, true, text(module)},
      {"echo", 'x', false, flag(echo)},        {"help", 'h', false, flag(help)},
      {"version", 0, false, flag(version)},
  };
}

// The word is not checked against the option table; Parse looks here first, so a passed word hides
// an option spelled the same.
void CommandLineParser::PassBy(const std::string& word, bool takesValue,
                               std::function<void(const std::string& value)> seen) {
  passed_.push_back({word, takesValue, std::move(seen)});
}

// An exact name wins even when it also begins a longer one. Otherwise the prefix must fit one
// option: with the shared options, "mo" finds module, while "m" fits memory and module and is
// refused.
const CommandLineParser::Option& CommandLineParser::Long(const std::string& name) const {
  std::vector<const Option*> matches;
  for (const Option& option : options_) {
    if (name == option.name)
      return option;
    // An empty name, as in "--=x", would be a prefix of every option; it is kept out and reported
    // as unknown.
    if (!name.empty() && std::string(option.name).compare(0, name.size(), name) == 0)
      matches.push_back(&option);
  }
  if (matches.empty())
    throw CommandError("unknown option --" + name);
  if (matches.size() > 1) {
    std::string candidates;
    for (const Option* option : matches)
      candidates += (candidates.empty() ? "--" : " or --") + std::string(option->name);
    throw CommandError("option --" + name + " is ambiguous (" + candidates + ")");
  }
  return *matches.front();
}

// Options take effect as they are met, so those before a faulty argument have already been applied
// when the error is thrown.
std::vector<std::string> CommandLineParser::Parse(const std::vector<std::string>& args) const {
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      args.end());
      break;
    }
    // An empty argument and a lone "-" are operands.
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Whole words are compared before any dash is interpreted, else "-platform" would be read as a
    // row of letters.
    const Passed* passed = nullptr;
    for (const Passed& one : passed_)
      passed = arg == one.word ? &one : passed;
    if (passed) {
      // A value missing at the end of the arguments is no error here: seen gets an empty string.
      const std::string value = passed->takesValue && i + 1 < args.size() ? args[++i] : "";
      if (passed->seen)
        passed->seen(value);
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      // The first "=" ends the name, so "--settings=a=b" gives the value "a=b". Without one, the
      // huge count makes substr take the rest.
      const Option& option = Long(arg.substr(2, equals - 2));
      const std::string full = std::string("--") + option.name;
      if (!option.takesValue && equals != std::string::npos)
        throw CommandError("option " + full + " takes no value");
      // An "=" settles where the value is: "--settings=" is refused as empty and does not take the
      // next argument.
      std::string value;
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (option.takesValue && i + 1 < args.size())
        value = args[++i];
      if (option.takesValue && value.empty())
        throw CommandError("option " + full + " needs a value");
      option.apply(value);
      continue;
    }
    // Letters: each an option; one that takes a value takes the rest of
    // the word, or the next argument.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const Option* option = nullptr;
      for (const Option& one : options_)
        option = one.letter == arg[at] ? &one : option;
      if (!option)
        throw CommandError(std::string("unknown option -") + arg[at]);
      if (!option->takesValue) {
        option->apply("");
        continue;
      }
      // If o took a value, "-xofile" would apply x, then give o "file".
      std::string value = at + 1 < arg.size()   ? arg.substr(at + 1)
                          : i + 1 < args.size() ? args[++i]
                                                : std::string();
      if (value.empty())
        throw CommandError(std::string("option -") + arg[at] + " needs a value");
      option->apply(value);
      // The value used up the rest of the word, so no letters are left to read.
      break;
    }
  }
  return operands;
}
