// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_LANGUAGE_H
#define ZEQ_HOST_JOURNAL_LANGUAGE_H

#include "JournalWord.h"

#include <string>
#include <vector>

class JournalInterpreter;

/// The journal language in one table: every command with its group, usage,
/// summary, example, forms, options and handler. Execution, option checks,
/// help, "did you mean" and completion (JournalCompletion) all read it, so a new command or
/// option is one entry here and its handler.
class JournalLanguage {
public:
  using Words = std::vector<JournalWord>;
  using Handler = void (JournalInterpreter::*)(const Words& args);

  /// NAME, NAME=VALUE with any text, or NAME=VALUE with one of `values`.
  struct Option {
    const char* name;
    bool flag;
    std::vector<std::string> values; ///< empty: any text
  };

  /// What a positional word stands for, as completion offers it.
  enum class Argument {
    Text,       ///< any text: nothing to offer
    NewName,    ///< a name the line makes: nothing to offer
    Window,     ///< an open window
    Components, ///< component IDs, "-" or "in", to the end of the line
    Variable,   ///< a variable of the host process
    Command,    ///< a command of the language
  };

  /// One form of a command: the verbs that choose it, if any, and what follows.
  struct Form {
    std::vector<const char*> verbs;
    const char* usage; ///< as help shows it
    const char* what;  ///< null: nothing more to say
    std::vector<Argument> arguments;
    std::vector<Option> options;
  };

  struct Command {
    const char* name;
    const char* group; ///< the heading help lists it under
    const char* summary;
    const char* example;
    const char* usage; ///< every form in one line, as errors quote it
    std::vector<Form> forms;
    /// Null for a command only the shell answers (help).
    Handler handler;
  };

  /// In the order help lists them.
  static const std::vector<Command>& Commands();
  /// Null for a name that is no command.
  static const Command* Find(const std::string& name);
  /// The form of `command` that `verb` chooses; its only form when it has
  /// no verbs; null when `verb` chooses none.
  static const Form* FormOf(const Command& command, const std::string& verb);

  /// The known command closest to `name` when it is a likely slip, else empty.
  static std::string Suggestion(const std::string& name);
  /// The text of `help` (all commands, one line each), or of `help COMMAND`.
  /// Throws CommandError for a name that is no command.
  static std::string Help(const std::string& command = "");
};

#endif
