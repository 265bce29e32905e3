// SPDX-License-Identifier: Apache-2.0
#include "CatalogReader.h"

#include "RegularFile.h"
#include "TextLines.h"
#include "Utf8Validator.h"

#include <cerrno>

namespace {
// Turns catalog text into map entries. Read fetches a file within the size limit and passes it to
// Parse, which checks each line, has ParseLine split it into key and text, and stores the result.
// Entries already in the map stay unless their key comes again, so a caller can layer several
// files into one map.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsKeyCharacter(unsigned char c) {
  // Printable ASCII only: space, DEL and bytes from 0x80 up end the key, as does '=', so `a="x"`
  // needs no blanks.
  return c > 0x20 && c < 0x7F && c != '=' && c != '"' && c != '#';
}

// One line; false with `why` set when it is malformed. A blank or comment line
// gives true with an empty key.
bool ParseLine(const std::string& line, std::string& key, std::string& text, std::string& why) {
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(line[i]))
      ++i;
  };
  skipBlanks();
  if (i == n || line[i] == '#')
    return true;
  std::size_t start = i;
  while (i < n && IsKeyCharacter(static_cast<unsigned char>(line[i])))
    ++i;
  key = line.substr(start, i - start);
  if (key.empty()) {
    why = "a line must start with a message key";
    return false;
  }
  skipBlanks();
  if (i == n || line[i] != '=') {
    why = "'=' must follow the key";
    return false;
  }
  ++i;
  skipBlanks();
  if (i == n || line[i] != '"') {
    why = "the text must be in double quotes";
    return false;
  }
  ++i;
  // An unescaped quote ends the text, while an escaped one is consumed together with its
  // backslash: `a\"b"` gives `a"b`.
  while (true) {
    if (i == n) {
      why = "the quote of the text is left open";
      return false;
    }
    char c = line[i++];
    if (c == '"')
      break;
    if (c == '\\') {
      // A backslash at the very end of the line yields '\0', which falls to the default case
      // instead of reading past the end.
      char escaped = i < n ? line[i++] : '\0';
      switch (escaped) {
      case '"':
      case '\\':
        c = escaped;
        break;
      case 'n':
        c = '\n';
        break;
      case 't':
        c = '\t';
        break;
      default:
        why = "unknown escape in the text (\\\" \\\\ \\n and \\t are known)";
        return false;
      }
    }
    text += c;
  }
  skipBlanks();
  // A '#' between the quotes never gets here, so it stays part of the text.
  if (i < n && line[i] != '#') {
    why = "only a comment may follow the text";
    return false;
  }
  return true;
}
} // namespace

int CatalogReader::Parse(const std::string& content, const std::string& name,
                         ZEQMsgCatalog::Texts& texts, const Warn& warn) {
  int read = 0;
  int number = 0;
  for (const std::string& line : TextLines::Split(content)) {
    // Counted before any check, so that blank, comment and skipped lines keep the reported numbers
    // in step with the file.
    ++number;
    auto report = [&](const std::string& why) {
      warn(name + ":" + std::to_string(number) + ": " + why + "; line ignored");
    };
    std::string wrong = Utf8Validator::Describe(line);
    if (!wrong.empty()) {
      report("the line holds " + wrong);
      continue;
    }
    // Fresh for each line, because ParseLine appends to the text and leaves the key untouched on
    // blank lines.
    std::string key, text, why;
    if (!ParseLine(line, key, text, why)) {
      report(why);
      continue;
    }
    if (key.empty())
      continue;
    // Measured after escapes are resolved, so `\n` counts as one byte; exactly 65536 bytes still
    // pass.
    if (text.size() > MaxTextBytes) {
      report("the text is " + std::to_string(text.size()) + " bytes long, more than the limit of " +
             std::to_string(MaxTextBytes));
      continue;
    }
    texts[key] = ZEQUnicodeString(text.c_str());
    // Counts lines, not distinct keys: a key given twice adds two here but leaves one entry.
    ++read;
  }
  return read;
}

bool CatalogReader::Read(const std::string& path, ZEQMsgCatalog::Texts& texts, const Warn& warn) {
  const Expected<std::string> content = RegularFile::Read(path, MaxFileBytes);
  if (!content) {
    // A missing file is an ordinary case, as a catalog need not exist in every language.
    if (content.Cause() != Failure::Cause::Missing)
      warn(path + ": cannot read the message catalog: " + content.Error());
    return false;
  }
  Parse(*content, path, texts, warn);
  return true;
}
