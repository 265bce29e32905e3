// SPDX-License-Identifier: Apache-2.0
#include "JournalLanguage.h"

#include "CommandError.h"
#include "JournalInterpreter.h"
#include "TextEscaper.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {
using Argument = JournalLanguage::Argument;
using I = JournalInterpreter;

// Edits from one word to another, for "did you mean".
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row of the edit-distance table is kept and rewritten for each letter of a: row[j] is the
  // number of edits from the letters of a read so far to the first j letters of b. Before the
  // first letter that is j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the value of the previous row at j - 1, which the loop overwrites before it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // The cheapest of dropping a letter of a, adding one of b, or replacing one, which costs
      // nothing when the letters are equal. "wat" to "wait" gives 1; "laod" to "load" gives 2, as
      // a swap counts as two replacements.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}
} // namespace

// The table that running, completion and help all read. It is built at the first call and stays
// unchanged until the program ends, so the pointers that Find and FormOf return into it can be
// kept, as the interpreter does in running_.
const std::vector<JournalLanguage::Command>& JournalLanguage::Commands() {
  // An entry holds name, group, summary, example, usage, forms and handler; a form holds its
  // verbs, usage, explanation, positional arguments and options; an option holds its name, whether
  // it is a flag, and its fixed values. Entries of one group must stay together, since Help writes
  // a heading whenever the group changes. Each entry needs at least one form, because completion
  // reads the first without a test, and a command's forms should either all have verbs or be a
  // single one without. A null handler makes Execute refuse the command.
  static const std::vector<Command> commands = {
      {"env",
       "Set-up",
       "set or remove a variable of the host process",
       "env set ROQNav_IG_ClearHistory",
       "env set NAME [VALUE] | env unset NAME",
       {{{"set"},
         "env set NAME [VALUE]",
         "set a variable of the host process (VALUE defaults to 1)",
         {Argument::Variable, Argument::Text},
         {}},
        {{"unset"},
         "env unset NAME",
         "remove a variable of the host process",
         {Argument::Variable},
         {}}},
       &I::Env},
      {"prefs",
       "Set-up",
       "the repository ROQImpactCombo: on, off, set, set-int, show",
       "prefs set MRUName \"Pump\"",
       "prefs on | off | set KEY TEXT | set-int KEY N | show",
       {{{"on", "off"},
         "prefs on | prefs off",
         "make the repository ROQImpactCombo exist or not for the module",
         {},
         {}},
        {{"set"},
         "prefs set KEY TEXT",
         "write a text into ROQImpactCombo and save it",
         {Argument::Text, Argument::Text},
         {}},
        {{"set-int"},
         "prefs set-int KEY N",
         "write an integer into ROQImpactCombo and save it",
         {Argument::Text, Argument::Text},
         {}},
        {{"show"}, "prefs show", "print every key of ROQImpactCombo", {}, {}}},
       &I::Prefs},
      {"message",
       "Set-up",
       "make a message catalog answer a key with a text",
       "message ZEQPLMToolbarImpactHeader ZEQPLMToolbarImpactHeader.ReadyForSelection.StartMsg Go",
       "message CATALOG KEY TEXT",
       {{{},
         "message CATALOG KEY TEXT",
         "make a message catalog answer KEY with TEXT",
         {Argument::Text, Argument::Text, Argument::Text},
         {}}},
       &I::Message},
      {"icon",
       "Set-up",
       "make an icon known to the host",
       "icon I_PLMPart",
       "icon NAME",
       {{{}, "icon NAME", "make an icon known to the host", {Argument::Text}, {}}},
       &I::Icon},
      {"load",
       "The tool",
       "load the module library and run its registrations",
       "load",
       "load",
       {{{}, "load", "load the module library and run its registrations", {}, {}}},
       &I::Load},
      {"start",
       "The tool",
       "create the add-in, its headers and its starter",
       "start",
       "start",
       {{{}, "start", "create the add-in, its headers and its starter in the status bar", {}, {}}},
       &I::Start},
      {"quit",
       "The tool",
       "end the session (Ctrl-D on an empty line does the same)",
       "quit",
       "quit",
       {{{}, "quit", "end the session (the end of the input does the same)", {}, {}}},
       &I::Quit},
      {"component",
       "Documents",
       "define a PLM component",
       "component bolt name=Bolt type=Part",
       "component ID [name=TEXT] [type=TEXT] [noalias]",
       {{{},
         "component ID [name=TEXT] [type=TEXT] [noalias]",
         "define a PLM component",
         {Argument::NewName},
         {{"name", false, {}}, {"type", false, {}}, {"noalias", true, {}}}}},
       &I::Component},
      {"window",
       "Documents",
       "open, activate or close a document window",
       "window open Engine.doc",
       "window open W [editor=no] [path=empty|plain] [cso=no] | window activate W | "
       "window close W",
       {{{"open"},
         "window open W [editor=no] [path=empty|plain] [cso=no]",
         "open a document window",
         {Argument::NewName},
         {{"editor", false, {"no"}}, {"path", false, {"empty", "plain"}}, {"cso", false, {"no"}}}},
        {{"activate"}, "window activate W", "make W the current window", {Argument::Window}, {}},
        {{"close"}, "window close W", "close W", {Argument::Window}, {}}},
       &I::Window},
      {"select",
       "Documents",
       "select components (and, after in, contexts) in a window",
       "select Engine.doc bolt in engine",
       "select W [ID|-]... [in [ID|-]...]",
       {{{},
         "select W [ID|-]... [in [ID|-]...]",
         "select components (with contexts) in W",
         {Argument::Window, Argument::Components},
         {}}},
       &I::Select},
      {"refresh",
       "The combo",
       "refresh the combo of the current window",
       "refresh",
       "refresh",
       {{{}, "refresh", "refresh the combo of the current window", {}, {}}},
       &I::Refresh},
      {"pick",
       "The combo",
       "pick a line of the combo, from 0",
       "pick 0",
       "pick N",
       {{{}, "pick N", "pick line N of the combo", {Argument::Text}, {}}},
       &I::Pick},
      {"undo",
       "The combo",
       "put back what the last clear of the history took",
       "undo",
       "undo",
       {{{},
         "undo",
         "put back the entries the last pick of the clear-history line took; those recorded "
         "since stay the most recent",
         {},
         {}}},
       &I::Undo},
      {"combo",
       "The combo",
       "print the combo: * marks the selected line",
       "combo",
       "combo",
       {{{}, "combo", "print the combo", {}, {}}},
       &I::Combo},
      {"impact",
       "The combo",
       "start the impact command on the selection",
       "impact",
       "impact",
       {{{}, "impact", "start the impact command on the current selection", {}, {}}},
       &I::Impact},
      {"wait",
       "The combo",
       "wait until the combo holds a line another program records",
       "wait line Shaft timeout=5",
       "wait line TEXT [timeout=S]",
       {{{"line"},
         "wait line TEXT [timeout=S]",
         "wait until the combo holds a line whose text is TEXT, taking in what other programs "
         "record; fail after S seconds (10 by default)",
         {Argument::Text},
         {{"timeout", false, {}}}}},
       &I::Wait},
      // The shell answers it; a journal has no one to read the answer.
      {"help",
       "Shell",
       "list the commands, or explain one",
       "help window",
       "help [COMMAND]",
       {{{}, "help [COMMAND]", nullptr, {Argument::Command}, {}}},
       nullptr},
  };
  return commands;
}

// Compares the whole name with upper and lower case distinct, and returns null when no entry
// matches; callers test for that before they use the result.
const JournalLanguage::Command* JournalLanguage::Find(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name)
      return &command;
  return nullptr;
}

// A form without verbs fits whatever word is given, so it would hide the forms listed after it.
// Verbs may share a form, as on and off do in prefs; a verb that no form lists gives null.
const JournalLanguage::Form* JournalLanguage::FormOf(const Command& command,
                                                     const std::string& verb) {
  for (const Form& form : command.forms) {
    if (form.verbs.empty())
      return &form;
    for (const char* one : form.verbs)
      if (verb == one)
        return &form;
  }
  return nullptr;
}

std::string JournalLanguage::Suggestion(const std::string& name) {
  std::string best;
  // Starting at 3 lets names of at most two edits through; anything further away leaves the
  // suggestion empty.
  std::size_t bestDistance = 3;
  for (const Command& command : Commands()) {
    std::size_t d = Distance(name, command.name);
    // A name cut short counts as one edit, however much is missing: "comp" is five letters from
    // component, yet suggests it. An empty name begins every command and is kept out; it then gets
    // no suggestion, as the shortest name is three letters away.
    if (std::string(command.name).rfind(name, 0) == 0 && !name.empty())
      d = 1;
    // Strictly less, so among equals the earlier entry wins: "com" begins both component and
    // combo, and component comes first in the table.
    if (d < bestDistance) {
      bestDistance = d;
      best = command.name;
    }
  }
  return best;
}

// An empty name lists all commands by group; another name explains that command through its forms
// and example, or throws CommandError if it is unknown.
std::string JournalLanguage::Help(const std::string& name) {
  std::ostringstream text;
  if (name.empty()) {
    text << "Commands (help COMMAND explains one; words may be quoted, # starts a comment):\n";
    const char* group = "";
    for (const Command& command : Commands()) {
      // The texts are compared, since equal string literals need not share an address. The empty
      // start differs from the first group, so that one gets its heading too, and the assignment
      // in the output remembers the group for the next entry.
      if (std::strcmp(group, command.group) != 0)
        text << (group = command.group) << ":\n";
      // Pads names to a column of 11: component has 9 letters and gets 2 blanks. The subtraction
      // is unsigned, so a name in the table must not be longer than 11.
      text << "  " << command.name << std::string(11 - std::strlen(command.name), ' ')
           << command.summary << '\n';
    }
    return text.str();
  }
  const Command* command = Find(name);
  if (!command) {
    // "help comb" is answered with "did you mean help combo?"; with no name near enough the
    // message points to the list instead.
    const std::string suggestion = Suggestion(name);
    throw CommandError("no command " + TextEscaper::Quote(name) +
                       (suggestion.empty() ? std::string(" (help lists them)")
                                           : " (did you mean help " + suggestion + "?)"));
  }
  text << command->name << ": " << command->summary << "\nusage:";
  for (const Form& form : command->forms) {
    text << "\n  " << form.usage;
    // The form of help has a null explanation, and a null char pointer must not be written to a
    // stream.
    if (form.what)
      text << "\n      " << form.what;
  }
  text << "\nexample:\n  " << command->example << '\n';
  return text.str();
}
