// SPDX-License-Identifier: Apache-2.0
#include "SessionJournal.h"

#include "CommandError.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "JournalCompletion.h"
#include "JournalInterpreter.h"
#include "JournalLanguage.h"
#include "JournalReader.h"
#include "JournalReplay.h"
#include "TextEscaper.h"
#include "Utf8Validator.h"

// Binds one session to one interpreter, which replays and single lines share. Replay hands whole
// journals to JournalReplay; RunLine checks, parses, echoes and executes one line, and answers
// help itself. The rest forwards to the reader, completion, command and language classes. The
// assertions stop the build if the constants published here drift from those of the classes that
// do the work.
static_assert(SessionJournal::UserError == JournalReplay::UserError);
static_assert(SessionJournal::MaxLineBytes == JournalReader::MaxLineBytes);

SessionJournal::SessionJournal(HostSession& session, SessionFrontEnd* frontEnd)
    : session_(session), interpreter_(std::make_unique<JournalInterpreter>(session, frontEnd)) {}

// Defaulted here, where JournalInterpreter is a complete type, as unique_ptr needs in order to
// delete it.
SessionJournal::~SessionJournal() = default;

int SessionJournal::Replay(const std::vector<std::string>& paths, bool echo, std::istream& in,
                           std::ostream& out, std::ostream& err,
                           const std::function<void()>& atEnd) {
  return JournalReplay::Run(*interpreter_, paths, echo, in, out, err, atEnd);
}

// A failure leaves as a CommandError and the session is not ended here, unlike in a replay, so the
// caller may go on with another line.
void SessionJournal::RunLine(const std::string& line, bool echo, std::ostream& out) {
  // The limit itself is allowed: 1048576 bytes pass and 1048577 throw. In a replay, JournalReader
  // makes this check and the UTF-8 one.
  if (line.size() > MaxLineBytes)
    throw CommandError("the line is longer than " + std::to_string(MaxLineBytes) + " bytes");
  const std::string wrong = Utf8Validator::Describe(line);
  if (!wrong.empty())
    throw CommandError("the line holds " + wrong);
  const JournalCommand command = JournalCommand::Parse(line);
  // Echoed after parsing but before the name is looked up, so an unknown command still shows its
  // line ahead of the error.
  if (echo && !command.IsEmpty())
    out << "+ " << TextEscaper::EscapeControls(line) << '\n';
  const std::vector<JournalWord>& words = command.Words();
  // Must come before Execute, as the language table gives help no handler.
  if (!words.empty() && words.front().Is("help")) {
    // The shell answers help itself: a journal has no one to read it.
    if (words.size() > 2)
      throw CommandError("usage: help [COMMAND]");
    out << JournalLanguage::Help(words.size() == 2 ? words[1].text : "");
    return;
  }
  // Looked up ahead of Execute so that the error can suggest a close name. An empty line, or a
  // first word that is quoted or an option, goes straight to Execute.
  if (!words.empty() && !words.front().quoted && !words.front().isOption) {
    const std::string& name = words.front().text;
    if (!JournalLanguage::Find(name)) {
      const std::string suggestion = JournalLanguage::Suggestion(name);
      throw CommandError("unknown command " + TextEscaper::Quote(name) +
                         (suggestion.empty() ? std::string(" (help lists the commands)")
                                             : " (did you mean " + suggestion + "?)"));
    }
  }
  interpreter_->Execute(command);
}

bool SessionJournal::ReadLine(std::istream& in, std::string& line, bool& tooLong) {
  return JournalReader::ReadLine(in, line, tooLong);
}

// Window names and component IDs are asked of the session on each call, so the offers follow its
// current state.
std::vector<std::string> SessionJournal::Completions(const std::vector<std::string>& before,
                                                     const std::string& partial) const {
  return JournalCompletion::Completions(before, partial, session_.WindowNames(),
                                        session_.ComponentIds());
}

// Keeps only the text of each word: `name="Engine block"` comes back as `name=Engine block`,
// without the marks for quotes and options.
std::vector<std::string> SessionJournal::Words(const std::string& text) {
  const JournalCommand command = JournalCommand::Parse(text);
  std::vector<std::string> words;
  for (const JournalWord& word : command.Words())
    words.push_back(word.text);
  return words;
}

std::string SessionJournal::Quote(const std::string& text) {
  return JournalCommand::Quote(text);
}

std::string SessionJournal::Help(const std::string& command) {
  return JournalLanguage::Help(command);
}
