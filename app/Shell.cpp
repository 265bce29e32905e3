#include "Shell.h"

#include "CommandError.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "JournalReader.h"
#include "TextEscaper.h"
#include "Utf8Validator.h"
#include "ZEQAfrComboWrapper.h"

#include <cstdlib>

#include <editline/readline.h>

namespace {
const char* const Bold = "1";
const char* const Cyan = "36";
const char* const Red = "31";
const char* const Dim = "2";
} // namespace

Shell::Shell(HostSession& session, std::istream& in, std::ostream& out, std::ostream& err,
             Style style)
    : session_(session), in_(in), out_(out), err_(err), style_(style) {}

std::string Shell::Paint(const std::string& text, const char* colour) const {
  if (!style_.colour)
    return text;
  return std::string("\033[") + colour + "m" + text + "\033[0m";
}

bool Shell::ReadLine(std::string& line) {
  if (!style_.terminal)
    return static_cast<bool>(std::getline(in_, line));
  // libedit writes the prompt itself: what is buffered must come out first.
  out_.flush();
  err_.flush();
  char* read = readline("zeq> ");
  if (!read)
    return false;
  line = read;
  std::free(read);
  if (line.find_first_not_of(" \t") != std::string::npos)
    add_history(line.c_str());
  return true;
}

void Shell::PrintHelp() {
  out_ << "Commands (words may be quoted; # starts a comment):\n";
  for (const HostSession::CommandHelp& command : HostSession::Commands())
    out_ << "  " << command.usage << "\n      " << command.what << '\n';
  out_ << "  help\n      this list\n";
}

std::string Shell::StatusLine() const {
  std::string line = Paint("status bar:", Dim) + " ";
  if (!session_.IsStarted()) {
    line += session_.IsLoaded() ? "empty (start the tool)" : "empty (load, then start the tool)";
    return line;
  }
  const ZEQAfrComboWrapper* combo = session_.Combo();
  const int count = combo ? combo->GetLineCount() : 0;
  const int selected = combo ? combo->GetSelect() : -1;
  if (selected >= 0 && selected < count)
    line += "combo " +
            Paint(TextEscaper::Quote(combo->GetLine(selected).text.ConvertToString().Std()), Bold) +
            " (line " + std::to_string(selected) + " of " + std::to_string(count) + ")";
  else
    line += "combo with no line selected (" + std::to_string(count) +
            (count == 1 ? " line)" : " lines)");
  const std::string window = session_.CurrentWindowName();
  line += " | " + (window.empty() ? std::string("no window")
                                  : "window " + Paint(TextEscaper::Quote(window), Cyan));
  return line;
}

int Shell::Run() {
  std::string line;
  int number = 0;
  if (style_.terminal)
    out_ << "zeq-host shell: type help for the commands, quit or Ctrl-D to end.\n"
         << StatusLine() << '\n';
  while (!session_.HasEnded() && ReadLine(line)) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    try {
      if (line.size() > JournalReader::MaxLineBytes)
        throw CommandError("the line is longer than " +
                           std::to_string(JournalReader::MaxLineBytes) + " bytes");
      std::string wrong = Utf8Validator::Describe(line);
      if (!wrong.empty())
        throw CommandError("the line holds " + wrong);
      JournalCommand command = JournalCommand::Parse(line);
      if (command.Words().size() == 1 && command.Words().front().Is("help"))
        PrintHelp();
      else
        session_.Execute(command);
    } catch (const CommandError& error) {
      out_.flush();
      err_ << Paint("error:", Red) << ' ' << TextEscaper::EscapeControls(error.what()) << '\n';
    }
    if (style_.terminal && !session_.HasEnded())
      out_ << StatusLine() << '\n';
    // Whoever drives the shell through a pipe reads each answer before the next line.
    out_.flush();
    err_.flush();
  }
  session_.End();
  return 0;
}
