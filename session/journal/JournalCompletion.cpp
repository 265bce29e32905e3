// SPDX-License-Identifier: Apache-2.0
#include "JournalCompletion.h"

#include "ToolIdentifiers.h"

#include <algorithm>

namespace {
using Argument = JournalLanguage::Argument;
using Command = JournalLanguage::Command;
using Form = JournalLanguage::Form;
using Option = JournalLanguage::Option;
} // namespace

// Finds what may stand at the next place of a half-typed line and keeps what begins with the typed
// part. The words already typed lead to a command in the language's table, then to one of its
// forms, and their number tells which argument or option is due. The caller's windows and
// components are passed down for the places where they fit.
std::vector<std::string>
JournalCompletion::Completions(const std::vector<std::string>& before, const std::string& partial,
                               const std::vector<std::string>& windows,
                               const std::vector<std::string>& components) {
  std::vector<std::string> fitting;
  for (const std::string& word : Candidates(before, windows, components))
    if (word.compare(0, partial.size(), partial) == 0)
      fitting.push_back(word);
  // Sorting comes first because unique drops equal neighbours only; a component called "in", for
  // one, would otherwise be offered twice.
  std::sort(fitting.begin(), fitting.end());
  fitting.erase(std::unique(fitting.begin(), fitting.end()), fitting.end());
  return fitting;
}

// An unknown command or verb gives an empty list, so nothing is offered after it.
std::vector<std::string> JournalCompletion::Candidates(const std::vector<std::string>& before,
                                                       const std::vector<std::string>& windows,
                                                       const std::vector<std::string>& components) {
  const Command* command = before.empty() ? nullptr : JournalLanguage::Find(before.front());
  if (!command)
    return before.empty() ? Offered(Argument::Command, windows, components)
                          : std::vector<std::string>();
  const bool verbs = !command->forms.front().verbs.empty();
  std::vector<std::string> words;
  if (verbs && before.size() == 1) {
    for (const Form& form : command->forms)
      words.insert(words.end(), form.verbs.begin(), form.verbs.end());
    return words;
  }
  // before[1] exists here: a command with verbs and no verb typed yet has returned above.
  const Form* form = verbs ? JournalLanguage::FormOf(*command, before[1]) : &command->forms.front();
  if (!form)
    return words;
  // Past the positional words, the options; a list of components runs on.
  const std::size_t place = before.size() - (verbs ? 2 : 1);
  // After "window open" two words less two gives place 0, the first argument; after "component"
  // one less one gives 0 as well.
  if (place < form->arguments.size())
    return Offered(form->arguments[place], windows, components);
  if (!form->arguments.empty() && form->arguments.back() == Argument::Components)
    return Offered(Argument::Components, windows, components);
  // An option that takes free text ends in '=' for the user to go on, as name=; one with fixed
  // values is offered once per value, as path=empty and path=plain.
  for (const Option& option : form->options) {
    if (option.flag)
      words.push_back(option.name);
    else if (option.values.empty())
      words.push_back(std::string(option.name) + "=");
    else
      for (const std::string& value : option.values)
        words.push_back(std::string(option.name) + "=" + value);
  }
  return words;
}

// Free text and new names give an empty list, as there is nothing to choose from.
std::vector<std::string> JournalCompletion::Offered(Argument argument,
                                                    const std::vector<std::string>& windows,
                                                    const std::vector<std::string>& components) {
  std::vector<std::string> words;
  switch (argument) {
  case Argument::Window:
    words = windows;
    break;
  case Argument::Components:
    words = components;
    words.push_back("in");
    break;
  case Argument::Variable:
    words = {ToolIdentifiers::ClearHistoryVariable};
    break;
  case Argument::Command:
    for (const Command& command : JournalLanguage::Commands())
      words.push_back(command.name);
    break;
  case Argument::Text:
  case Argument::NewName:
    break;
  }
  return words;
}
