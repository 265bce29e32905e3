// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TEXT_ESCAPER_H
#define ZEQ_HOST_TEXT_ESCAPER_H

#include <string>

/// Renders text that comes from data (history, names, catalogs) so that it
/// can neither break a transcript line nor drive a terminal.
class TextEscaper {
public:
  /// `text` with '"' and '\' escaped as \" and \\, line feed and tab as \n
  /// and \t, other C0 controls and DEL as \xHH, C1 controls as \u0080 to
  /// \u009F, the characters that show nothing (zero widths, marks and
  /// overrides of direction, the byte-order mark U+FEFF) as \uHHHH, and each
  /// byte that is not well-formed UTF-8 as \xHH.
  static std::string Escape(const std::string& text);
  /// Only the control and invisible characters and the ill-formed bytes escaped, for
  /// messages that quote their data themselves.
  static std::string EscapeControls(const std::string& text);
  /// Escape, within double quotes.
  static std::string Quote(const std::string& text);
  /// Quote, for a message that names what the user wrote: a text longer
  /// than a line can show is cut at a character boundary, its size given.
  static std::string QuoteShortened(const std::string& text);
};

#endif
