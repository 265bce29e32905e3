// SPDX-License-Identifier: Apache-2.0
#include "JournalArguments.h"

#include "CommandError.h"
#include "TextEscaper.h"

#include <cerrno>
#include <cstdlib>

namespace {
// Turns the words of a journal line into checked values and throws CommandError for what does not
// fit. The constructor gathers options and holds them against the form; the other readers take one
// word or text each. Number and Seconds pass their text through Decimal before the C library
// converts it, so that leading spaces, a plus sign or "inf" are refused.
std::string Quoted(const std::string& text) {
  return TextEscaper::QuoteShortened(text);
}

// The one way the language writes a number: [-]DIGITS, and with
// `fraction` [-]DIGITS[.DIGITS].
bool Decimal(const std::string& text, bool fraction) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  // Moves `i` past a run of digits and is false when there is none, so "-", ".5" and "5." are all
  // refused.
  const auto digits = [&text, &i] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    return i > from;
  };
  if (!digits())
    return false;
  if (fraction && i < text.size() && text[i] == '.' && (++i, !digits()))
    return false;
  // Anything left over fails: without `fraction`, "5.2" stops at the point.
  return i == text.size();
}
} // namespace

JournalArguments::JournalArguments(const Words& args, std::size_t from,
                                   const JournalLanguage::Form& form, const char* usage) {
  std::map<std::string, bool> flags;
  for (std::size_t i = from; i < args.size(); ++i) {
    const JournalWord& word = args[i];
    std::string name = word.isOption ? word.optionName : word.text;
    bool known = false;
    for (const JournalLanguage::Option& option : form.options)
      known = known || name == option.name;
    // A quoted bare word is refused even when it spells the name of a flag.
    if (!known || (word.quoted && !word.isOption))
      throw CommandError("unknown option " + Quoted(name) + " (usage: " + usage + ")");
    if (values_.count(name))
      throw CommandError("option " + Quoted(name) + " is given twice");
    values_[name] = word.isOption ? word.optionValue : std::string();
    // Keeps whether the name stood bare, since an empty value in values_ could also have been
    // written out.
    flags[name] = !word.isOption;
  }
  // In the order the form lists them, so that the first one wrong is told.
  for (const JournalLanguage::Option& option : form.options) {
    if (!Has(option.name))
      continue;
    const std::string& value = Value(option.name);
    // Differs both ways: a flag written with a value, or an option that needs one written bare.
    if (option.flag != flags.at(option.name))
      throw CommandError("option " + Quoted(option.name) +
                         (option.flag ? " takes no value" : " needs a value") +
                         " (usage: " + usage + ")");
    // An empty list in the form allows every value.
    bool allowed = option.values.empty();
    for (const std::string& one : option.values)
      allowed = allowed || value == one;
    if (!option.flag && !allowed)
      throw CommandError("option " + Quoted(option.name) + " cannot be " + Quoted(value) +
                         " (usage: " + usage + ")");
  }
}

void JournalArguments::Usage(const char* usage) {
  throw CommandError(std::string("usage: ") + usage);
}

const std::string& JournalArguments::Plain(const JournalWord& word, const char* usage) {
  if (word.isOption)
    throw CommandError("unknown option " + Quoted(word.optionName) + " (usage: " + usage + ")");
  return word.text;
}

const std::string& JournalArguments::Identifier(const JournalWord& word, const char* usage) {
  const std::string& id = Plain(word, usage);
  if (id.empty())
    throw CommandError(std::string("an identifier cannot be empty (usage: ") + usage + ")");
  return id;
}

long long JournalArguments::Number(const JournalWord& word, long long low, long long high,
                                   const char* what) {
  const std::string& text = word.text;
  const bool digits = !word.isOption && Decimal(text, false);
  // strtoll sets errno on overflow but does not clear it, so an ERANGE left by an earlier call
  // would refuse a good number.
  errno = 0;
  long long value = digits ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  // 9223372036854775808 comes back as the largest long long, which could pass `high`; only ERANGE
  // shows the overflow.
  if (!digits || errno == ERANGE || value < low || value > high)
    throw CommandError("bad number " + Quoted(text) + ": " + what);
  return value;
}

double JournalArguments::Seconds(const std::string& text, double high, const char* what) {
  // Checked first, so that strtod reads nothing but decimal digits.
  const double value = Decimal(text, true) ? std::strtod(text.c_str(), nullptr) : -1;
  // The -1 of an ill-formed text is refused here together with real negatives.
  if (value < 0 || !(value <= high))
    throw CommandError("bad timeout " + Quoted(text) + ": " + what);
  return value + 0.0; // -0 is 0, and is told so
}
