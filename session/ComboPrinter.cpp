// SPDX-License-Identifier: Apache-2.0
#include "ComboPrinter.h"

#include "ComboView.h"
#include "TextEscaper.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {
/// Closes the quoted text that starts with the quote at `at` of `out`, as
/// TextEscaper::Quote quotes it. A history holds thousands of plain texts:
/// those stay as they were written, and only a text holding a byte to escape
/// or outside ASCII takes the escaper.
void CloseQuoted(std::string& out, std::size_t at) {
  for (std::size_t i = at + 1; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      const std::string text = out.substr(at + 1);
      out.resize(at);
      out += TextEscaper::Quote(text);
      return;
    }
  }
  out += '"';
}

void AppendQuoted(std::string& out, const ZEQUnicodeString& text) {
  const std::size_t at = out.size();
  out.resize(at + 1 + zeq_utf::MaxUtf8Bytes(static_cast<std::size_t>(text.GetLengthInChar())));
  out[at] = '"';
  out.resize(at + 1 + zeq_utf::EncodeUtf8Into(text.View(), &out[at + 1]));
  CloseQuoted(out, at);
}

void AppendQuoted(std::string& out, const std::string& text) {
  const std::size_t at = out.size();
  out += '"';
  out += text;
  CloseQuoted(out, at);
}
} // namespace

void ComboPrinter::Print(const ComboView& combo, std::ostream& out) {
  Write(combo, [&out](const std::string& rows) {
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
  });
}

void ComboPrinter::Write(const ComboView& combo,
                         const std::function<void(const std::string&)>& sink,
                         std::size_t pieceBytes) {
  const int count = static_cast<int>(combo.lines.size());
  std::string text = "combo: " + std::to_string(count) + (count == 1 ? " line" : " lines") + '\n';
  std::size_t longest = 0;
  for (const ComboView::Line& line : combo.lines)
    longest = std::max(longest, static_cast<std::size_t>(line.text.GetLengthInChar()));
  // A text is encoded in place, in room for its most bytes: the piece
  // never grows past what one row can add.
  text.reserve(pieceBytes + 64 + zeq_utf::MaxUtf8Bytes(longest));
  for (int i = 0; i < count; ++i) {
    const ComboView::Line& line = combo.lines[static_cast<std::size_t>(i)];
    text += combo.selected == i ? '*' : ' ';
    text += ' ';
    char number[16];
    text.append(number, std::to_chars(number, number + sizeof number, i).ptr);
    text += ' ';
    AppendQuoted(text, line.text);
    if (line.HasIcon()) {
      text += " icon=";
      AppendQuoted(text, line.IconName());
    }
    text += '\n';
    if (text.size() >= pieceBytes) {
      sink(text);
      text.clear();
    }
  }
  if (!text.empty())
    sink(text);
}
