// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TOKEN_H
#define ZEQ_TOKEN_H

#include "ZEQUnicodeString.h"

/// Splits a text into pieces at separator characters.
///
/// Runs of separators count as one: empty pieces (between adjacent
/// separators, before the first or after the last) are skipped, so
/// "Pump//Valve/" yields "Pump", "Valve". Once the text is used up every call
/// gives the empty text.
///
/// The text is read in place, not copied: it must outlive the tokenizer and
/// stay unchanged while it is used. A temporary text is refused. The pieces
/// share the text's units (see ZEQUnicodeString::Substring).
class ZEQToken {
public:
  /// `flags` is reserved and must be 0.
  ZEQToken(const ZEQUnicodeString& text, int flags = 0);
  ZEQToken(const ZEQUnicodeString&& text, int flags = 0) = delete;

  /// The next piece, ended by any character of `separators`. When
  /// `endedBy` is not null it receives the separator that ended the piece,
  /// or 0 at the end of the text.
  ZEQUnicodeString GetNextToken(const ZEQUnicodeString& separators,
                                ZEQUnicodeChar* endedBy = nullptr);

private:
  const ZEQUnicodeString& text_;
  std::size_t position_ = 0;
};

#endif
