// SPDX-License-Identifier: Apache-2.0
#include "JournalReplay.h"

#include "CommandError.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "JournalInterpreter.h"
#include "JournalReader.h"
#include "TextEscaper.h"

#include <memory>

namespace {
// Replays a list of journals through one interpreter in two passes: the first opens and checks
// each path, the second parses and executes the lines, with session state carrying over from one
// journal to the next. A journal refused in either pass is reported here and a failing line in Run
// itself; both end the session and give UserError.
void Refuse(std::ostream& err, const std::string& path, const JournalReader::Problem& problem) {
  std::string where = JournalReader::DisplayName(path);
  if (problem.line > 0)
    where += ":" + std::to_string(problem.line);
  err << TextEscaper::EscapeControls(where)
      << ": error: " << TextEscaper::EscapeControls(problem.message) << '\n';
}
} // namespace

int JournalReplay::Run(JournalInterpreter& interpreter, const std::vector<std::string>& paths,
                       bool echo, std::istream& in, std::ostream& out, std::ostream& err,
                       const std::function<void()>& atEnd) {
  HostSession& session = interpreter.Session();
  // Every journal is checked through before any line runs; each is then
  // read again a line at a time, so none is ever held whole.
  std::vector<std::unique_ptr<std::istream>> journals(paths.size());
  for (std::size_t j = 0; j < paths.size(); ++j) {
    JournalReader::Problem problem;
    if (!JournalReader::Open(paths[j], in, journals[j], problem)) {
      Refuse(err, paths[j], problem);
      session.End();
      return UserError;
    }
  }
  for (std::size_t j = 0; j < paths.size(); ++j) {
    JournalReader reader(*journals[j]);
    JournalLine line;
    JournalReader::Problem problem;
    while (reader.Next(line, problem)) {
      try {
        JournalCommand command = JournalCommand::Parse(line.text);
        if (echo && !command.IsEmpty())
          out << "+ " << TextEscaper::EscapeControls(line.text) << '\n';
        const auto& words = command.Words();
        // Only a bare, unquoted `quit` counts. atEnd has to run before Execute, because a false
        // result returns at once and skips the atEnd after the loop.
        if (words.size() == 1 && words[0].Is("quit") && !session.HasEnded()) {
          // What the journal printed is delivered before the saves at the end.
          out.flush();
          if (atEnd)
            atEnd();
        }
        if (!interpreter.Execute(command))
          return 0;
      } catch (const CommandError& error) {
        // Flushed before the error is written, so that the output of earlier lines comes first
        // when both streams share a terminal.
        out.flush();
        err << TextEscaper::EscapeControls(JournalReader::DisplayName(paths[j])) << ':'
            << line.number << ": error: " << TextEscaper::EscapeControls(error.what()) << '\n';
        session.End();
        return UserError;
      }
    }
    // A file changed since it was checked.
    if (!problem.message.empty()) {
      out.flush();
      Refuse(err, paths[j], problem);
      session.End();
      return UserError;
    }
  }
  out.flush();
  // Skipped when a line has already ended the session, since atEnd is meant to run while the
  // session is still open.
  if (atEnd && !session.HasEnded())
    atEnd();
  session.End();
  return 0;
}
