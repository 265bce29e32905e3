#include "ZEQToken.h"

ZEQToken::ZEQToken(const ZEQUnicodeString& text, int) : text_(text) {}

ZEQUnicodeString ZEQToken::GetNextToken(const ZEQUnicodeString& separators,
                                        ZEQUnicodeChar* endedBy) {
  const std::u16string& s = text_.Units();
  const std::u16string& seps = separators.Units();
  auto isSeparator = [&](char16_t c) { return seps.find(c) != std::u16string::npos; };
  while (position_ < s.size() && isSeparator(s[position_]))
    ++position_;
  std::size_t begin = position_;
  while (position_ < s.size() && !isSeparator(s[position_]))
    ++position_;
  if (endedBy)
    *endedBy = position_ < s.size() ? s[position_] : 0;
  return ZEQUnicodeString(s.substr(begin, position_ - begin));
}
