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
/// The tokenizer holds the text as it was when given: a copy that shares its
/// units, which are copied only if the caller changes the text meanwhile. So
/// the text may change or go, and a temporary may be split; the pieces share
/// the units too (see ZEQUnicodeString::Substring).
class ZEQToken {
public:
  /// `flags` is reserved and must be 0.
  ZEQToken(const ZEQUnicodeString& text, int flags = 0);

  /// The next piece, ended by any character of `separators`. When
  /// `endedBy` is not null it receives the separator that ended the piece,
  /// or 0 at the end of the text.
  ZEQUnicodeString GetNextToken(const ZEQUnicodeString& separators,
                                ZEQUnicodeChar* endedBy = nullptr);

private:
  ZEQUnicodeString text_;
  std::size_t position_ = 0;
};

#endif
