// SPDX-License-Identifier: Apache-2.0
#include "JournalInterpreter.h"

#include "ComboPrinter.h"
#include "CommandError.h"
#include "HostSession.h"
#include "JournalArguments.h"
#include "JournalCommand.h"
#include "SessionOutput.h"
#include "TextEscaper.h"
#include "ToolIdentifiers.h"
#include "ZEQMsgCatalog.h"
#include "ZEQStaticIcons.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {
using A = JournalArguments;

// Runs one command at a time: Execute finds its entry in the language's table, keeps it in
// running_ and calls the entry's handler with the words after the name. The handler checks their
// number and form against that entry, then calls the session, or the front end for what a user
// would do by hand. Refusals leave as CommandError, and notes for a reader go through Note.
std::string Quoted(const std::string& text) {
  return TextEscaper::QuoteShortened(text);
}
} // namespace

// The session stands in when no front end is given, so the handlers can use frontEnd_ without
// testing for null. Both members are references and own nothing.
JournalInterpreter::JournalInterpreter(HostSession& session, SessionFrontEnd* frontEnd)
    : session_(session), frontEnd_(frontEnd ? *frontEnd : session) {}

bool JournalInterpreter::Execute(const JournalCommand& command) {
  if (session_.HasEnded())
    return false;
  if (command.IsEmpty())
    return true;
  const JournalWord& name = command.Words().front();
  // A quoted name or one with an '=' is not looked up and ends as an unknown command, as does an
  // entry without a handler, such as help.
  const JournalLanguage::Command* entry =
      name.quoted || name.isOption ? nullptr : JournalLanguage::Find(name.text);
  if (!entry || !entry->handler)
    throw CommandError("unknown command " + Quoted(name.text));
  // Set before the call, because the handlers read their usage and forms from running_. They get a
  // list without the name, so args[0] is the first word after it.
  running_ = entry;
  (this->*entry->handler)(Words(command.Words().begin() + 1, command.Words().end()));
  // Asked again after the handler, since quit ends the session during the call.
  return !session_.HasEnded();
}

void JournalInterpreter::Env(const Words& args) {
  const char* usage = running_->usage;
  if (args.empty())
    A::Usage(usage);
  const bool set = args[0].Is("set");
  // set takes a name and perhaps a value, two or three words with the verb; unset takes exactly
  // two.
  if (!(set || args[0].Is("unset")) || args.size() < 2 || args.size() > (set ? 3u : 2u))
    A::Usage(usage);
  const std::string& variable = args[1].text;
  // A note and no refusal: the variable is still changed below.
  if (variable == ToolIdentifiers::ClearHistoryVariable && session_.IsStarted())
    Note(variable + " takes effect at the next start");
  if (variable.empty())
    throw CommandError("a variable name cannot be empty");
  if (variable.find('=') != std::string::npos)
    throw CommandError("a variable name cannot hold '=': " + Quoted(variable));
  // A null value asks the front end to remove the variable; set passes the address of a string
  // instead.
  if (!set) {
    frontEnd_.SetEnvironment(variable, nullptr);
    return;
  }
  // The number of words decides, not the text: "env set X" gives 1, while "env set X \"\"" gives
  // an empty value.
  const std::string value = args.size() == 3 ? args[2].text : "1";
  frontEnd_.SetEnvironment(variable, &value);
}

void JournalInterpreter::Prefs(const Words& args) {
  const char* usage = running_->usage;
  if (args.empty())
    A::Usage(usage);
  const JournalWord& verb = args[0];
  // Each branch tests the verb together with its exact number of words, so a known verb with a
  // word too many or too few also ends at the usage below.
  if ((verb.Is("on") || verb.Is("off")) && args.size() == 1) {
    session_.SetPreferencesAvailable(verb.Is("on"));
  } else if (verb.Is("set") && args.size() == 3) {
    session_.WritePreference(A::Identifier(args[1], usage), args[2].text);
  } else if (verb.Is("set-int") && args.size() == 3) {
    const std::string& key = A::Identifier(args[1], usage);
    // Checked before anything is written, so that a refused line writes nothing.
    const long long number =
        A::Number(args[2], INT_MIN, INT_MAX, "N is a whole number from -2147483648 to 2147483647");
    // The range given to Number is that of int, so the cast loses nothing.
    session_.WritePreference(key, static_cast<int>(number));
  } else if (verb.Is("show") && args.size() == 1) {
    session_.Output().Result(session_.PreferencesText());
  } else {
    A::Usage(usage);
  }
}

void JournalInterpreter::Message(const Words& args) {
  const char* usage = running_->usage;
  if (args.size() != 3)
    A::Usage(usage);
  // Catalog and key must not be empty; the text may be, which lets a journal set an empty message.
  ZEQMsgCatalog::SetMessage(A::Identifier(args[0], usage), A::Identifier(args[1], usage),
                            ZEQUnicodeString(args[2].text.c_str()));
}

void JournalInterpreter::Icon(const Words& args) {
  const char* usage = running_->usage;
  if (args.size() != 1)
    A::Usage(usage);
  const std::string& name = A::Plain(args[0], usage);
  if (!ZEQStaticIcons::Add(name))
    throw CommandError(
        "the icon name " + Quoted(name) +
        " is refused: it is empty or holds '/', '\\', \"..\" or a control character");
}

void JournalInterpreter::Load(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  session_.LoadModule();
}

void JournalInterpreter::Start(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  session_.StartTool();
}

void JournalInterpreter::Quit(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  session_.End();
}

void JournalInterpreter::Component(const Words& args) {
  const char* usage = running_->usage;
  if (args.empty())
    A::Usage(usage);
  const std::string& id = A::Identifier(args[0], usage);
  // Options start at word 1, after the ID. "component bolt name=Bolt" defines bolt with the name
  // Bolt and a null type; without name= the ID serves as the name too.
  const A options(args, 1, running_->forms.front(), usage);
  session_.DefineComponent(id, options.Has("name") ? options.Value("name") : id,
                           options.Has("type") ? &options.Value("type") : nullptr,
                           !options.Has("noalias"));
}

void JournalInterpreter::Window(const Words& args) {
  const char* usage = running_->usage;
  if (args.size() < 2)
    A::Usage(usage);
  const JournalWord& verb = args[0];
  if (verb.Is("open")) {
    const std::string& name = A::Identifier(args[1], usage);
    // The form is looked up by its verb, so the order of the forms in the table does not matter
    // here.
    const A options(args, 2, *JournalLanguage::FormOf(*running_, "open"), usage);
    if (options.Has("editor") && (options.Has("path") || options.Has("cso")))
      throw CommandError("editor=no leaves no path or CSO to choose");
    HostSession::WindowSetup setup;
    // The table lists "no" as the one value of editor and of cso, so the presence of the option is
    // enough to switch the part off.
    setup.editor = !options.Has("editor");
    // Without path= the setup keeps its own default.
    if (options.Has("path"))
      setup.path = options.Value("path") == "empty" ? HostSession::WindowSetup::Path::Empty
                                                    : HostSession::WindowSetup::Path::Plain;
    setup.cso = !options.Has("cso");
    session_.OpenWindow(name, setup);
    return;
  }
  if (args.size() != 2)
    A::Usage(usage);
  // Both remaining verbs need an open window, so it is checked once, ahead of the choice between
  // them.
  const std::string& window = WindowNamed(args[1]);
  if (verb.Is("activate"))
    frontEnd_.ActivateWindow(window);
  else if (verb.Is("close"))
    frontEnd_.CloseWindow(window);
  else
    A::Usage(usage);
}

// Collects the whole line before the single call to the front end, so a component refused halfway
// leaves the selection as it was. "select W a - in c" passes the components a and "" and the
// context c.
void JournalInterpreter::Select(const Words& args) {
  const char* usage = running_->usage;
  if (args.empty())
    A::Usage(usage);
  const std::string& window = WindowNamed(args[0], true);
  std::vector<std::string> components, contexts;
  bool inContexts = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const JournalWord& word = args[i];
    if (word.Is("in")) {
      if (inContexts)
        throw CommandError("\"in\" is given twice (usage: " + std::string(usage) + ")");
      inContexts = true;
      continue;
    }
    const std::string& id = A::Identifier(word, usage);
    // A "-" skips the component check and goes in as an empty string, which keeps its place in the
    // list, so that later entries do not move up.
    const bool null = word.Is("-");
    if (!null)
      session_.CheckComponent(id);
    (inContexts ? contexts : components).push_back(null ? "" : id);
  }
  frontEnd_.Select(window, components, contexts);
}

void JournalInterpreter::Refresh(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  session_.RefreshCombo();
}

void JournalInterpreter::Pick(const Words& args) {
  if (args.size() != 1)
    A::Usage(running_->usage);
  // The upper bound is that of int, which the casts below rely on; the combo's real size is
  // checked after it.
  const long long line = A::Number(args[0], 0, INT_MAX, "N is a line of the combo, from 0");
  session_.CheckCombo();
  const int count = session_.ComboLineCount();
  // Lines count from 0, so a combo of 3 lines takes 0 to 2.
  if (line >= count)
    throw CommandError("the combo has no line " + std::to_string(line) + " (it has " +
                       std::to_string(count) + (count == 1 ? " line)" : " lines)"));
  // Read before the pick, which may change the lines: picking the clear-history line, for one,
  // empties the history.
  const ComboView::Role role = session_.ComboLineRole(static_cast<int>(line));
  frontEnd_.Pick(static_cast<int>(line));
  // The tool acts only on a pick of the clear-history line.
  if (role == ComboView::Role::ClearLine)
    return;
  if (role != ComboView::Role::History) {
    Note("line " + std::to_string(line) +
         (role == ComboView::Role::Summary ? " is the summary line"
                                           : " is the blank line under the clear-history line") +
         ": nothing to do");
    return;
  }
  // As a list of recent things: the front end has selected it where it is.
  const HostSession::HistoryLine picked = session_.FindHistoryLine(static_cast<int>(line));
  Note("line " + std::to_string(line) + " is a history entry: " +
       (picked.window.empty() ? "no open window shows " + Quoted(picked.name)
                              : Quoted(picked.name) + " selected in " + picked.window));
}

void JournalInterpreter::Undo(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  // Taken before Undo, while the cleared entries are still there to be counted for the note.
  const int count = session_.ClearedCount();
  frontEnd_.Undo();
  Note("history restored (" + std::to_string(count) + (count == 1 ? " entry)" : " entries)"));
}

void JournalInterpreter::Combo(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  // The printer hands its rows to the callback, which sends them out as a result, not as a note,
  // so they appear whether or not the guide is on.
  ComboPrinter::Write(frontEnd_.ShownCombo(),
                      [this](const std::string& rows) { session_.Output().Result(rows); });
}

void JournalInterpreter::Impact(const Words& args) {
  if (!args.empty())
    A::Usage(running_->usage);
  session_.RunImpact();
}

void JournalInterpreter::Wait(const Words& args) {
  const char* usage = running_->usage;
  if (args.size() < 2 || !args[0].Is("line"))
    A::Usage(usage);
  const std::string& text = A::Plain(args[1], usage);
  const A options(args, 2, *JournalLanguage::FormOf(*running_, "line"), usage);
  double seconds = 10;
  if (options.Has("timeout"))
    seconds = A::Seconds(options.Value("timeout"), 3600, "S is seconds, from 0 to 3600");
  using Clock = std::chrono::steady_clock;
  // One fixed end on the steady clock: neither early wake-ups nor a change of the system time
  // makes the wait longer.
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  bool lookedOnce = false;
  // Each turn reads the combo afresh and looks for the text before it looks at the time, so a line
  // that arrives with the last change still counts.
  for (;;) {
    std::vector<std::string> texts;
    for (const ComboView::Line& line : frontEnd_.ShownCombo().lines)
      texts.push_back(ComboView::Utf8(line.text));
    // The whole text of a line must be equal; a part of it does not match.
    if (std::find(texts.begin(), texts.end(), text) != texts.end())
      return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // What another host committed already is taken in once, however short
    // the wait: a wait of 0 s asks what is there now.
    if (left <= 0 && !lookedOnce) {
      lookedOnce = true;
      frontEnd_.WaitForChange(0);
      continue;
    }
    // After a real wait the extra look is not needed, so the next turn past the deadline fails at
    // once.
    lookedOnce = true;
    if (left <= 0) {
      std::string held;
      for (const std::string& line : texts)
        held += (held.empty() ? "" : ", ") + Quoted(line);
      // A stream writes 2.5 as 2.5, where to_string would give 2.500000.
      std::ostringstream shown;
      shown << seconds;
      throw CommandError("no line " + Quoted(text) + " in the combo after " + shown.str() +
                         " s; it holds " + (texts.empty() ? std::string("no line") : held));
    }
    // In steps, so that a wait never outlives its deadline by much.
    frontEnd_.WaitForChange(static_cast<int>(std::min<long long>(left, 60000)));
  }
}

// Refuses an empty name, then leaves it to the session to check the window and, if asked, its
// editor.
const std::string& JournalInterpreter::WindowNamed(const JournalWord& word,
                                                   bool needsEditor) const {
  const std::string& name = A::Identifier(word, "a window name");
  session_.CheckWindow(name, needsEditor);
  return name;
}

// Silent unless the guide option is on, so nothing a journal depends on may be told through here
// alone. The line end is added here; callers leave it out.
void JournalInterpreter::Note(const std::string& text) {
  if (session_.GetOptions().guide)
    session_.Output().Note(text + '\n');
}
