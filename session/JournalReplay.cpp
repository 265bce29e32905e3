// SPDX-License-Identifier: Apache-2.0
#include "JournalReplay.h"

#include "CommandError.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "JournalInterpreter.h"
#include "JournalReader.h"
#include "TextEscaper.h"

// Replays journals in the order of `paths` against one session, and returns 0 or UserError. All of
// them are read before the first command runs, so an unreadable last journal keeps the first from
// running too. Commands then run line by line until one throws CommandError, Execute returns false
// or the lines run out.
int JournalReplay::Run(JournalInterpreter& interpreter, const std::vector<std::string>& paths,
                       bool echo, std::istream& in, std::ostream& out, std::ostream& err,
                       const std::function<void()>& atEnd) {
  HostSession& session = interpreter.Session();
  std::vector<std::vector<JournalLine>> journals(paths.size());
  for (std::size_t j = 0; j < paths.size(); ++j) {
    JournalReader::Problem problem;
    if (!JournalReader::Read(paths[j], in, journals[j], problem)) {
      std::string where = JournalReader::DisplayName(paths[j]);
      if (problem.line > 0)
        where += ":" + std::to_string(problem.line);
      err << TextEscaper::EscapeControls(where)
          << ": error: " << TextEscaper::EscapeControls(problem.message) << '\n';
      session.End();
      return UserError;
    }
  }
  for (std::size_t j = 0; j < paths.size(); ++j) {
    for (const JournalLine& line : journals[j]) {
      try {
        JournalCommand command = JournalCommand::Parse(line.text);
        // Echoed only once parsed, so a line that Parse refuses appears in the error alone.
        if (echo && !command.IsEmpty())
          out << "+ " << TextEscaper::EscapeControls(line.text) << '\n';
        const auto& words = command.Words();
        // The hook needs a session that is still open, so it runs before Execute sees the `quit`.
        if (atEnd && words.size() == 1 && words[0].Is("quit") && !session.HasEnded())
          atEnd();
        // A false result stops the whole run as a success, and later journals are not run.
        if (!interpreter.Execute(command))
          return 0;
      } catch (const CommandError& error) {
        // Puts the output of earlier commands ahead of the error when both streams go to one
        // place.
        out.flush();
        err << TextEscaper::EscapeControls(JournalReader::DisplayName(paths[j])) << ':'
            << line.number << ": error: " << TextEscaper::EscapeControls(error.what()) << '\n';
        session.End();
        return UserError;
      }
    }
  }
  if (atEnd && !session.HasEnded())
    atEnd();
  session.End();
  return 0;
}
