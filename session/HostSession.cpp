// SPDX-License-Identifier: Apache-2.0
#include "HostSession.h"

#include "ComboPrinter.h"
#include "CommandError.h"
#include "JournalCommand.h"
#include "SessionFrontEnd.h"
#include "TextEscaper.h"
#include "ZEQAfrBottomToolbarHeader.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCSO.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmWindow.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQMsgCatalog.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {
const char* const RepositoryName = "ROQImpactCombo";
const char* const ComboHeaderId = "PLMToolbarImpactHdr";
const char* const CommandHeaderId = "PLMToolbarImpact1";

using Words = std::vector<JournalWord>;

// Error messages quote what the journal said, but a line stays readable:
// a very long word is cut (at a character boundary) and its size given.
std::string Quoted(const std::string& text) {
  const std::size_t shown = 80;
  if (text.size() <= shown)
    return TextEscaper::Quote(text);
  std::size_t cut = shown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return TextEscaper::Quote(text.substr(0, cut)) + "... (" + std::to_string(text.size()) +
         " bytes)";
}

[[noreturn]] void Usage(const char* usage) {
  throw CommandError(std::string("usage: ") + usage);
}

// A positional word: an option where a plain word is due is an error.
const std::string& Plain(const JournalWord& word, const char* usage) {
  if (word.isOption)
    throw CommandError("unknown option " + Quoted(word.optionName) + " (usage: " + usage + ")");
  return word.text;
}

// An identifier the journal chooses: any text but the empty one.
const std::string& Identifier(const JournalWord& word, const char* usage) {
  const std::string& id = Plain(word, usage);
  if (id.empty())
    throw CommandError(std::string("an identifier cannot be empty (usage: ") + usage + ")");
  return id;
}

long long Number(const JournalWord& word, long long low, long long high, const char* what) {
  const std::string& text = word.text;
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  bool digits = i < text.size() && !word.isOption;
  for (std::size_t k = i; k < text.size(); ++k)
    digits = digits && text[k] >= '0' && text[k] <= '9';
  errno = 0;
  long long value = digits ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE || value < low || value > high)
    throw CommandError("bad number " + Quoted(text) + ": " + what);
  return value;
}

// The options of a command, each allowed once; the positional words before
// them are checked by the caller.
class OptionSet {
public:
  OptionSet(const Words& args, std::size_t from, std::set<std::string> known, const char* usage)
      : usage_(usage) {
    for (std::size_t i = from; i < args.size(); ++i) {
      const JournalWord& word = args[i];
      std::string name = word.isOption ? word.optionName : word.text;
      if (!known.count(name) || (word.quoted && !word.isOption))
        throw CommandError("unknown option " + Quoted(name) + " (usage: " + usage + ")");
      if (values_.count(name))
        throw CommandError("option " + Quoted(name) + " is given twice");
      values_[name] = word.isOption ? word.optionValue : std::string();
      flags_[name] = !word.isOption;
    }
  }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  const std::string& Value(const std::string& name) const { return values_.at(name); }
  /// The option `name` as a flag (no value) or as NAME=VALUE with one of `allowed`.
  void Check(const std::string& name, bool flag, std::set<std::string> allowed = {}) const {
    if (!Has(name))
      return;
    if (flag != flags_.at(name))
      throw CommandError("option " + Quoted(name) + (flag ? " takes no value" : " needs a value") +
                         " (usage: " + usage_ + ")");
    if (!flag && !allowed.empty() && !allowed.count(Value(name)))
      throw CommandError("option " + Quoted(name) + " cannot be " + Quoted(Value(name)) +
                         " (usage: " + usage_ + ")");
  }

private:
  const char* usage_;
  std::map<std::string, std::string> values_;
  std::map<std::string, bool> flags_;
};
} // namespace

const std::vector<HostSession::CommandHelp>& HostSession::Commands() {
  static const std::vector<CommandHelp> commands = {
      {"env set NAME [VALUE]", "set a variable of the host process (VALUE defaults to 1)"},
      {"env unset NAME", "remove a variable of the host process"},
      {"prefs on | prefs off", "make the repository ROQImpactCombo exist or not for the module"},
      {"prefs set KEY TEXT", "write a text into ROQImpactCombo and save it"},
      {"prefs set-int KEY N", "write an integer into ROQImpactCombo and save it"},
      {"prefs show", "print every key of ROQImpactCombo"},
      {"message CATALOG KEY TEXT", "make a message catalog answer KEY with TEXT"},
      {"icon NAME", "make an icon known to the host"},
      {"load", "load the module library and run its registrations"},
      {"start", "create the add-in, its headers and its starter in the status bar"},
      {"component ID [name=TEXT] [type=TEXT] [noalias]", "define a PLM component"},
      {"window open W [editor=no] [path=empty|plain] [cso=no]", "open a document window"},
      {"window activate W", "make W the current window"},
      {"window close W", "close W"},
      {"select W [ID|-]... [in [ID|-]...]", "select components (with contexts) in W"},
      {"refresh", "refresh the combo of the current window"},
      {"pick N", "pick line N of the combo"},
      {"impact", "start the impact command on the current selection"},
      {"combo", "print the combo"},
      {"wait line TEXT [timeout=S]",
       "wait until the combo holds a line TEXT, taking in what other programs record"},
      {"quit", "end the session (the end of the input does the same)"},
  };
  return commands;
}

HostSession::HostSession(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err), launcher_(options_.commandFolders),
      live_([this] {
        if (IsStarted())
          ComboHeader()->RefreshCombo();
      }) {
  ZEQCommandHeader::SetLauncher([this](ZEQCommandHeader& header) { return Launch(header); });
}

HostSession::~HostSession() {
  End();
}

bool HostSession::Execute(const JournalCommand& command) {
  if (ended_)
    return false;
  if (command.IsEmpty())
    return true;
  const JournalWord& name = command.Words().front();
  const Words args(command.Words().begin() + 1, command.Words().end());
  using Handler = void (HostSession::*)(const Words&);
  static const std::map<std::string, Handler> handlers = {
      {"env", &HostSession::Env},
      {"prefs", &HostSession::Prefs},
      {"message", &HostSession::Message},
      {"icon", &HostSession::Icon},
      {"load", &HostSession::Load},
      {"start", &HostSession::Start},
      {"component", &HostSession::Component},
      {"window", &HostSession::Window},
      {"select", &HostSession::Select},
      {"refresh", &HostSession::Refresh},
      {"pick", &HostSession::Pick},
      {"impact", &HostSession::Impact},
      {"combo", &HostSession::PrintCombo},
      {"wait", &HostSession::Wait},
  };
  if (name.Is("quit")) {
    if (!args.empty())
      Usage("quit");
    End();
    return false;
  }
  auto handler = name.quoted || name.isOption ? handlers.end() : handlers.find(name.text);
  if (handler == handlers.end())
    throw CommandError("unknown command " + Quoted(name.text));
  (this->*handler->second)(args);
  return true;
}

template <class Action> void HostSession::WithRepository(Action action) {
  // The module must not see the repository while it is off; the host may.
  if (!prefsOn_)
    ZEQSysPreferenceRepository::SetAvailable(RepositoryName, true);
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName);
  if (!prefsOn_)
    ZEQSysPreferenceRepository::SetAvailable(RepositoryName, false);
  if (repository)
    action(*repository);
}

void HostSession::Env(const Words& args) {
  const char* usage = "env set NAME [VALUE] | env unset NAME";
  if (args.empty())
    Usage(usage);
  const bool set = args[0].Is("set");
  if (!(set || args[0].Is("unset")) || args.size() < 2 || args.size() > (set ? 3u : 2u))
    Usage(usage);
  const std::string& variable = args[1].text;
  if (variable == "ROQNav_IG_ClearHistory" && addin_ && options_.guide)
    Note("ROQNav_IG_ClearHistory takes effect at the next start");
  if (variable.empty())
    throw CommandError("a variable name cannot be empty");
  if (variable.find('=') != std::string::npos)
    throw CommandError("a variable name cannot hold '=': " + Quoted(variable));
  if (set)
    setenv(variable.c_str(), args.size() == 3 ? args[2].text.c_str() : "1", 1);
  else
    unsetenv(variable.c_str());
}

void HostSession::Prefs(const Words& args) {
  const char* usage = "prefs on | off | set KEY TEXT | set-int KEY N | show";
  if (args.empty())
    Usage(usage);
  const JournalWord& verb = args[0];
  if ((verb.Is("on") || verb.Is("off")) && args.size() == 1) {
    prefsOn_ = verb.Is("on");
    ZEQSysPreferenceRepository::SetAvailable(RepositoryName, prefsOn_);
    return;
  }
  if ((verb.Is("set") || verb.Is("set-int")) && args.size() == 3) {
    const std::string& key = Identifier(args[1], usage);
    const std::string& value = args[2].text;
    // Checked before anything is written, so that a refused line writes nothing.
    const int number = verb.Is("set-int")
                           ? static_cast<int>(Number(args[2], INT_MIN, INT_MAX,
                                                     "N is a whole number from -2147483648 to "
                                                     "2147483647"))
                           : 0;
    WithRepository([&](ZEQSysPreferenceRepository& repository) {
      if (verb.Is("set")) {
        ZEQUnicodeString text(value.c_str());
        repository.WritePreference(key.c_str(), &text);
      } else {
        repository.WritePreference(key.c_str(), &number, 1);
      }
      // An outside writer saves what it wrote.
      repository.SaveRepository(nullptr);
    });
    return;
  }
  if (verb.Is("show") && args.size() == 1) {
    WithRepository([&](ZEQSysPreferenceRepository& repository) {
      for (const std::string& key : repository.GetKeys()) {
        const ZEQPreferenceValue* value = repository.Find(key);
        out_ << TextEscaper::Escape(key) << " = ";
        if (value->kind == ZEQPreferenceValue::Text) {
          out_ << TextEscaper::Quote(value->text.ConvertToString().Std());
        } else {
          for (std::size_t i = 0; i < value->integers.size(); ++i)
            out_ << (i ? " " : "") << value->integers[i];
        }
        out_ << '\n';
      }
    });
    return;
  }
  Usage(usage);
}

void HostSession::Message(const Words& args) {
  const char* usage = "message CATALOG KEY TEXT";
  if (args.size() != 3)
    Usage(usage);
  ZEQMsgCatalog::SetMessage(Identifier(args[0], usage), Identifier(args[1], usage),
                            ZEQUnicodeString(args[2].text.c_str()));
}

void HostSession::Icon(const Words& args) {
  const char* usage = "icon NAME";
  if (args.size() != 1)
    Usage(usage);
  const std::string& name = Plain(args[0], usage);
  if (!ZEQStaticIcons::Add(name))
    throw CommandError(
        "the icon name " + Quoted(name) +
        " is refused: it is empty or holds '/', '\\', \"..\" or a control character");
}

void HostSession::Load(const Words& args) {
  if (!args.empty())
    Usage("load");
  if (loader_.IsLoaded())
    throw CommandError("the module is already loaded");
  std::string error;
  if (!loader_.Load(options_.modulePath, error))
    throw CommandError(error);
}

void HostSession::Start(const Words& args) {
  if (!args.empty())
    Usage("start");
  if (!loader_.IsLoaded())
    throw CommandError(Hint("start before load: no module is loaded",
                            "no module is loaded: run `load`, then `start`"));
  if (addin_)
    throw CommandError("the tool is already started");
  const ZEQFillDictionary::Implementation* entry =
      ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact");
  if (!entry)
    throw CommandError("the module registered no ZEQIAfrStatusBarAddin for the late type "
                       "\"PLMToolbarImpact\"");
  IUnknown* made = entry->creator(nullptr, nullptr);
  if (!made)
    throw CommandError("the module's add-in creator made no add-in");
  // The creator hands out the ZEQIAfrStatusBarAddin interface itself.
  addin_ = static_cast<ZEQIAfrStatusBarAddin*>(made);
  clearLineAtStart_ = std::getenv("ROQNav_IG_ClearHistory") != nullptr;
  addin_->CreateHeaders();
  ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
}

void HostSession::Component(const Words& args) {
  const char* usage = "component ID [name=TEXT] [type=TEXT] [noalias]";
  if (args.empty())
    Usage(usage);
  const std::string& id = Identifier(args[0], usage);
  OptionSet options(args, 1, {"name", "type", "noalias"}, usage);
  options.Check("name", false);
  options.Check("type", false);
  options.Check("noalias", true);
  DefineComponent(id, options.Has("name") ? options.Value("name") : id,
                  options.Has("type") ? &options.Value("type") : nullptr, !options.Has("noalias"));
}

void HostSession::DefineComponent(const std::string& id, const std::string& name,
                                  const std::string* typeName, bool alias) {
  if (components_.count(id))
    throw CommandError("component " + Quoted(id) + " is already defined");
  ZEQFrmAdpType* type = typeName ? new ZEQFrmAdpType(ZEQUnicodeString(typeName->c_str())) : nullptr;
  auto* component = new ZEQFrmPLMComponent(ZEQUnicodeString(name.c_str()), type, alias);
  if (type)
    type->Release(); // the component holds it
  if (!component)
    throw CommandError("no memory for component " + Quoted(id));
  components_[id] = component;
  componentOrder_.push_back(id);
}

const ZEQFrmPLMComponent* HostSession::FindComponent(const std::string& id) const {
  auto found = components_.find(id);
  return found == components_.end() ? nullptr : found->second;
}

void HostSession::Window(const Words& args) {
  const char* usage = "window open W [editor=no] [path=empty|plain] [cso=no] | "
                      "window activate W | window close W";
  if (args.size() < 2)
    Usage(usage);
  const JournalWord& verb = args[0];
  if (verb.Is("open")) {
    const std::string& name = Identifier(args[1], usage);
    OptionSet options(args, 2, {"editor", "path", "cso"}, usage);
    options.Check("editor", false, {"no"});
    options.Check("path", false, {"empty", "plain"});
    options.Check("cso", false, {"no"});
    if (options.Has("editor") && (options.Has("path") || options.Has("cso")))
      throw CommandError("editor=no leaves no path or CSO to choose");
    auto top = ZEQFrmEditor::TopElement::Selection;
    if (options.Has("path"))
      top = options.Value("path") == "empty" ? ZEQFrmEditor::TopElement::None
                                             : ZEQFrmEditor::TopElement::Plain;
    OpenWindowWith(name, !options.Has("editor"), top, !options.Has("cso"));
    return;
  }
  if (args.size() != 2)
    Usage(usage);
  ZEQFrmWindow* window = WindowNamed(args[1]);
  if (verb.Is("activate")) {
    frontEnd_ ? frontEnd_->ActivateWindow(*window) : ActivateWindow(*window);
  } else if (verb.Is("close")) {
    frontEnd_ ? frontEnd_->CloseWindow(*window) : CloseWindow(*window);
  } else {
    Usage(usage);
  }
}

ZEQFrmWindow* HostSession::OpenWindow(const std::string& name) {
  return OpenWindowWith(name, true, ZEQFrmEditor::TopElement::Selection, true);
}

ZEQFrmWindow* HostSession::OpenWindowWith(const std::string& name, bool withEditor,
                                          ZEQFrmEditor::TopElement top, bool withCso) {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  if (frame.FindWindow(name))
    throw CommandError("window " + Quoted(name) + " is already open");
  ZEQFrmEditor* editor = nullptr;
  if (withEditor) {
    editor = ZEQFrmEditor::Make(top, withCso);
    if (!editor)
      throw CommandError("no memory for the editor of window " + Quoted(name));
  }
  selections_[name] = Selection();
  ZEQFrmWindow* window = frame.OpenWindow(name, editor);
  if (editor)
    editor->Release(); // the window holds it
  if (!window) {
    selections_.erase(name);
    throw CommandError("window " + Quoted(name) + " cannot be opened");
  }
  return window;
}

ZEQFrmWindow* HostSession::FindWindow(const std::string& name) const {
  return ZEQApplicationFrame::Instance().FindWindow(name);
}

void HostSession::ActivateWindow(ZEQFrmWindow& window) {
  ZEQApplicationFrame::Instance().ActivateWindow(&window);
}

void HostSession::CloseWindow(ZEQFrmWindow& window) {
  selections_.erase(window.GetName());
  ZEQApplicationFrame::Instance().CloseWindow(&window);
}

void HostSession::Select(const Words& args) {
  const char* usage = "select W [ID|-]... [in [ID|-]...]";
  if (args.empty())
    Usage(usage);
  ZEQFrmWindow* window = WindowNamed(args[0]);
  ZEQFrmEditor* editor = window->GetEditor();
  if (!editor)
    throw CommandError("window " + Quoted(window->GetName()) + " has no editor to select in");
  Selection selection;
  bool inContexts = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const JournalWord& word = args[i];
    if (word.Is("in")) {
      if (inContexts)
        throw CommandError("\"in\" is given twice (usage: " + std::string(usage) + ")");
      inContexts = true;
      continue;
    }
    const std::string& id = Identifier(word, usage);
    const bool null = word.Is("-");
    if (!null)
      ComponentNamed(id);
    (inContexts ? selection.contexts : selection.components).push_back(null ? "" : id);
  }
  if (frontEnd_)
    frontEnd_->Select(*window, selection.components, selection.contexts);
  else
    SelectComponents(*window, selection.components, selection.contexts);
}

void HostSession::SelectComponents(ZEQFrmWindow& window,
                                   const std::vector<std::string>& componentIds,
                                   const std::vector<std::string>& contextIds) {
  ZEQFrmEditor* editor = window.GetEditor();
  if (!editor)
    throw CommandError("window " + Quoted(window.GetName()) + " has no editor to select in");
  std::vector<ZEQFrmPLMComponent*> components, contexts;
  for (const std::string& id : componentIds)
    components.push_back(id.empty() ? nullptr : ComponentNamed(id));
  for (const std::string& id : contextIds)
    contexts.push_back(id.empty() ? nullptr : ComponentNamed(id));
  selections_[window.GetName()] = Selection{componentIds, contextIds};
  // Without a selection root nothing holds the selection, but the CSO still
  // tells its subscribers that it changed.
  if (!editor->Select(components, contexts) && editor->GetCSO())
    editor->GetCSO()->NotifyChange();
}

ZEQAfrBottomToolbarHeader* HostSession::ComboHeader() const {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  ZEQFrmLayout* layout = frame.GetLayout();
  ZEQFrmWindow* current = layout ? layout->GetCurrentWindow() : nullptr;
  for (ZEQCommandHeader* copy : frame.GetCopies(current))
    if (copy->GetID() == ComboHeaderId)
      if (auto* header = dynamic_cast<ZEQAfrBottomToolbarHeader*>(copy))
        return header;
  auto* header = dynamic_cast<ZEQAfrBottomToolbarHeader*>(ZEQCommandHeader::Find(ComboHeaderId));
  if (!header)
    throw CommandError(Hint("no combo header: the tool is not started",
                            std::string("the tool is not started: run ") +
                                (IsLoaded() ? "`start`" : "`load`, then `start`")));
  return header;
}

void HostSession::Refresh(const Words& args) {
  if (!args.empty())
    Usage("refresh");
  ComboHeader()->RefreshCombo();
}

void HostSession::Pick(const Words& args) {
  if (args.size() != 1)
    Usage("pick N");
  const long long line = Number(args[0], 0, INT_MAX, "N is a line of the combo, from 0");
  ZEQAfrBottomToolbarHeader* header = ComboHeader();
  const ZEQAfrComboWrapper* combo = Combo();
  const int count = combo ? combo->GetLineCount() : 0;
  if (line >= count)
    throw CommandError("the combo has no line " + std::to_string(line) + " (it has " +
                       std::to_string(count) + (count == 1 ? " line)" : " lines)"));
  frontEnd_ ? frontEnd_->Pick(static_cast<int>(line))
            : header->ComboSelected(static_cast<int>(line));
  SaveAfterPick();
  // The tool acts only on a pick of the clear-history line.
  const int summary = clearLineAtStart_ ? 2 : 0;
  if (!options_.guide || (clearLineAtStart_ && line == 0))
    return;
  Note("line " + std::to_string(line) +
       (line == summary                  ? " is the summary line"
        : clearLineAtStart_ && line == 1 ? " is the blank line under the clear-history line"
                                         : " is a history entry") +
       ": nothing to do");
}

void HostSession::PickLine(int line) {
  ComboHeader()->ComboSelected(line);
  SaveAfterPick();
}

void HostSession::SaveAfterPick() {
  // A pick may clear the history: that is made against what is stored now,
  // not at the end of the session, after other hosts have recorded more.
  if (ZEQSysPreferenceRepository* repository = ZEQSysPreferenceRepository::Opened(RepositoryName))
    repository->SaveRepository(nullptr);
}

void HostSession::Impact(const Words& args) {
  if (!args.empty())
    Usage("impact");
  StartImpact();
}

void HostSession::StartImpact() {
  ZEQCommandHeader* header = ZEQCommandHeader::Find(CommandHeaderId);
  if (!header)
    throw CommandError(Hint("no command header \"PLMToolbarImpact1\": the tool is not started",
                            std::string("the tool is not started: run ") +
                                (IsLoaded() ? "`start`" : "`load`, then `start`")));
  launchError_.clear();
  if (header->StartCommand() != 0)
    throw CommandError(launchError_.empty() ? "the impact command did not start" : launchError_);
}

void HostSession::PrintCombo(const Words& args) {
  if (!args.empty())
    Usage("combo");
  if (frontEnd_)
    frontEnd_->PrintCombo(out_);
  else
    ComboPrinter::Print(Combo(), out_);
}

std::vector<std::string> HostSession::ComboTexts() {
  if (frontEnd_)
    return frontEnd_->ComboTexts();
  std::vector<std::string> texts;
  if (const ZEQAfrComboWrapper* combo = Combo())
    for (int i = 0; i < combo->GetLineCount(); ++i)
      texts.push_back(combo->GetLine(i).text.ConvertToString().Std());
  return texts;
}

void HostSession::Wait(const Words& args) {
  const char* usage = "wait line TEXT [timeout=S]";
  if (args.size() < 2 || !args[0].Is("line"))
    Usage(usage);
  const std::string& text = Plain(args[1], usage);
  OptionSet options(args, 2, {"timeout"}, usage);
  options.Check("timeout", false);
  double seconds = 10;
  if (options.Has("timeout")) {
    const std::string& given = options.Value("timeout");
    char* end = nullptr;
    errno = 0;
    seconds = given.empty() || given[0] == '-' ? -1 : std::strtod(given.c_str(), &end);
    if (seconds < 0 || errno || !end || *end || !(seconds <= 3600))
      throw CommandError("bad timeout " + Quoted(given) + ": S is seconds, from 0 to 3600");
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(seconds));
  for (;;) {
    if (!frontEnd_)
      live_.TakeIn();
    const std::vector<std::string> texts = ComboTexts();
    if (std::find(texts.begin(), texts.end(), text) != texts.end())
      return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      std::string held;
      for (const std::string& line : texts)
        held += (held.empty() ? "" : ", ") + Quoted(line);
      std::ostringstream shown;
      shown << seconds;
      throw CommandError("no line " + Quoted(text) + " in the combo after " + shown.str() +
                         " s; it holds " + (texts.empty() ? std::string("no line") : held));
    }
    // Long waits in steps, so that a wait never outlives its deadline by much.
    const int step = static_cast<int>(std::min<long long>(left, 60000));
    if (frontEnd_)
      frontEnd_->WaitForChange(step);
    else
      live_.Wait(step);
  }
}

int HostSession::Launch(ZEQCommandHeader& header) {
  // What the command works on: the current window's selection, a component
  // paired with the context at the same place.
  std::vector<std::string> texts;
  std::vector<std::array<std::size_t, 5>> fields;
  auto keep = [&](const std::string& text) {
    texts.push_back(text);
    return texts.size() - 1;
  };
  const std::string current = CurrentWindowName();
  auto found = selections_.find(current);
  if (found != selections_.end()) {
    const Selection& selection = found->second;
    for (std::size_t i = 0; i < selection.components.size(); ++i) {
      const std::string& id = selection.components[i];
      if (id.empty())
        continue;
      ZEQFrmPLMComponent* component = components_.at(id);
      ZEQUnicodeString type;
      if (component->Type())
        component->Type()->GetTypeModelerName(type);
      std::string contextId = i < selection.contexts.size() ? selection.contexts[i] : std::string();
      std::string contextName =
          contextId.empty() ? "" : components_.at(contextId)->DisplayName().ConvertToChar();
      fields.push_back({keep(id), keep(component->DisplayName().ConvertToChar()),
                        keep(type.ConvertToChar()), keep(contextId), keep(contextName)});
    }
  }
  std::vector<ZEQCommandItem> items;
  for (const auto& f : fields)
    items.push_back({texts[f[0]].c_str(), texts[f[1]].c_str(), texts[f[2]].c_str(),
                     texts[f[3]].c_str(), texts[f[4]].c_str()});
  const ZEQCommandInput input{header.GetArgument().CastToCharPtr(), items.data(),
                              static_cast<int>(items.size())};
  auto report = [this](int kind, const std::string& text) {
    if (kind == ZEQCommandOutput)
      out_ << TextEscaper::Escape(text) << '\n';
    else
      err_ << options_.programName << ": warning: " << TextEscaper::Escape(text) << '\n';
  };
  return launcher_.Start(header.GetLibraryName().Std(), header.GetCommandClassName().Std(), input,
                         report, launchError_)
             ? 0
             : E_FAIL;
}

ZEQFrmWindow* HostSession::WindowNamed(const JournalWord& word) const {
  const std::string& name = Identifier(word, "a window name");
  ZEQFrmWindow* window = ZEQApplicationFrame::Instance().FindWindow(name);
  if (!window)
    throw CommandError("unknown window " + Quoted(name) + Known("open windows", WindowNames()));
  return window;
}

ZEQFrmPLMComponent* HostSession::ComponentNamed(const std::string& id) const {
  auto found = components_.find(id);
  if (found == components_.end())
    throw CommandError("unknown component " + Quoted(id) + Known("components", ComponentIds()));
  return found->second;
}

std::string HostSession::Hint(const std::string& plain, const std::string& guided) const {
  return options_.guide ? guided : plain;
}

void HostSession::Note(const std::string& text) {
  out_ << "note: " << text << '\n';
}

std::string HostSession::Known(const char* what, const std::vector<std::string>& names) const {
  if (!options_.guide)
    return "";
  if (names.empty())
    return std::string(" (there are no ") + what + ")";
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + Quoted(name);
  return std::string(" (") + what + ": " + list + ")";
}

std::vector<std::string> HostSession::WindowNames() const {
  std::vector<std::string> names;
  if (ZEQFrmLayout* layout = ZEQApplicationFrame::Instance().GetLayout())
    for (ZEQFrmWindow* window : layout->GetWindows())
      names.push_back(window->GetName());
  std::sort(names.begin(), names.end());
  return names;
}

const ZEQAfrComboWrapper* HostSession::Combo() const {
  return ZEQApplicationFrame::Instance().FindCombo(ComboHeaderId);
}

std::string HostSession::CurrentWindowName() const {
  ZEQFrmLayout* layout = ZEQApplicationFrame::Instance().GetLayout();
  ZEQFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  return window ? window->GetName() : std::string();
}

void HostSession::End() {
  if (ended_)
    return;
  ended_ = true;
  // Every header saves as it goes, and then the session: a storage another
  // process holds is waited for by the first of these saves only.
  ZEQSysPreferenceRepository::SetSingleWait(true);
  // Copies, headers (their destruction saves the repository), starter and
  // windows, then the add-in: everything the module made, before its code goes.
  ZEQApplicationFrame::Instance().Shutdown();
  if (addin_)
    addin_->Release();
  addin_ = nullptr;
  // Only a repository in use has anything to save: looking one up here would
  // read it for nothing, and wait for it while another program holds it.
  ZEQSysPreferenceRepository* repository = ZEQSysPreferenceRepository::Opened(RepositoryName);
  if (repository && repository->SaveRepository(nullptr) != 1) {
    const std::vector<std::string> keys = repository->UnsavedKeys();
    const std::size_t shown = 8;
    std::string list;
    for (std::size_t i = 0; i < keys.size() && i < shown; ++i)
      list += (i ? ", " : "") + TextEscaper::Escape(keys[i]);
    if (keys.size() > shown)
      list += " and " + std::to_string(keys.size() - shown) + " more";
    saveFailure_ = "cannot save the preferences " + repository->StorageFailure() +
                   "; not saved: " + (list.empty() ? std::string("(none)") : list);
  }
  ZEQSysPreferenceRepository::SetSingleWait(false);
  for (auto& entry : components_)
    entry.second->Release();
  components_.clear();
  componentOrder_.clear();
  selections_.clear();
  ZEQCommandHeader::SetLauncher(nullptr);
  launcher_.UnloadAll();
  loader_.Unload();
  out_.flush();
}
