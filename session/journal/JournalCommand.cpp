// SPDX-License-Identifier: Apache-2.0
#include "JournalCommand.h"

#include "CommandError.h"
#include "TextEscaper.h"

namespace {
// Turns a line into words in one pass from left to right; each word carries its text, whether a
// part of it was quoted and, for an option, its name and value. Quote goes the other way for a
// single word: it escapes the characters that Parse unescapes.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
} // namespace

JournalCommand JournalCommand::Parse(const std::string& line) {
  JournalCommand command;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && IsBlank(line[i]))
      ++i;
    if (i == n || line[i] == '#')
      break;
    if (command.words_.size() == MaxWords)
      throw CommandError("the line has more than " + std::to_string(MaxWords) + " words");
    JournalWord word;
    bool unquotedEquals = false; // an '=' outside quotes was seen
    while (i < n && !IsBlank(line[i]) && line[i] != '#') {
      char c = line[i];
      if (c != '"') {
        // An '=' makes an option when at least one character and no quote came before it in the
        // word: name="a b" is an option, =x and "name"=x are plain words. In a=b=c the first '='
        // decides, so the value is b=c.
        if (c == '=' && !unquotedEquals && !word.quoted && !word.text.empty()) {
          unquotedEquals = true;
          word.isOption = true;
          word.optionName = word.text;
        }
        word.text += c;
        ++i;
        continue;
      }
      // Set at the opening quote, so that "" still gives a word, with empty text.
      word.quoted = true;
      ++i;
      while (true) {
        if (i == n)
          throw CommandError("a quote is left open");
        c = line[i++];
        if (c == '"')
          break;
        if (c == '\\') {
          if (i == n)
            throw CommandError("a quote is left open");
          char escaped = line[i++];
          if (escaped != '"' && escaped != '\\')
            throw CommandError("unknown escape in quotes: a backslash before " +
                               TextEscaper::Quote(std::string(1, escaped)) +
                               " (only \\\" and \\\\ are known)");
          c = escaped;
        }
        word.text += c;
      }
    }
    // Cut once the whole word is read, since quoted parts may follow the '='. For name= the cut
    // falls at the end of the text and the value is empty.
    if (word.isOption)
      word.optionValue = word.text.substr(word.optionName.size() + 1);
    command.words_.push_back(std::move(word));
  }
  return command;
}

std::string JournalCommand::Quote(const std::string& text) {
  std::string word = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      word += '\\';
    word += c;
  }
  return word + '"';
}

const std::string& JournalCommand::Name() const {
  static const std::string none;
  return words_.empty() ? none : words_.front().text;
}
