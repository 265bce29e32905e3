#include "ZEQToken.h"

#include <algorithm>

ZEQToken::ZEQToken(const ZEQUnicodeString& text, int) : text_(text) {}

namespace {
/// Where the piece that begins at or after `position` starts and ends.
template <class IsSeparator>
void Delimit(const std::u16string& s, std::size_t& position, std::size_t& begin,
             IsSeparator isSeparator) {
  const std::size_t size = s.size();
  while (position < size && isSeparator(s[position]))
    ++position;
  begin = position;
  while (position < size && !isSeparator(s[position]))
    ++position;
}
} // namespace

ZEQUnicodeString ZEQToken::GetNextToken(const ZEQUnicodeString& separators,
                                        ZEQUnicodeChar* endedBy) {
  const std::u16string& s = text_.Units();
  const std::u16string& seps = separators.Units();
  std::size_t begin = 0;
  if (seps.size() == 1) { // the usual case: one separator character
    const char16_t separator = seps[0];
    Delimit(s, position_, begin, [separator](char16_t c) { return c == separator; });
  } else {
    Delimit(s, position_, begin,
            [&seps](char16_t c) { return std::find(seps.begin(), seps.end(), c) != seps.end(); });
  }
  if (endedBy)
    *endedBy = position_ < s.size() ? s[position_] : 0;
  return ZEQUnicodeString(s.data() + begin, static_cast<int>(position_ - begin));
}
