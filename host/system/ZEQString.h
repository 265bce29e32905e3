#ifndef ZEQ_STRING_H
#define ZEQ_STRING_H

#include <string>

/// The host's narrow string: UTF-8 text for identifiers, class, library and
/// resource-file names and message keys.
class ZEQString {
public:
  ZEQString() = default;
  /// A null text gives the empty string.
  ZEQString(const char* text);
  explicit ZEQString(std::string text) : text_(std::move(text)) {}

  /// Appends `text` (a null text appends nothing) and returns this string.
  ZEQString& Append(const char* text);
  ZEQString& Append(const ZEQString& text);

  /// The narrow view, valid while the string is unchanged.
  operator const char*() const { return text_.c_str(); }
  const char* CastToCharPtr() const { return text_.c_str(); }
  const std::string& Std() const { return text_; }
  int GetLengthInByte() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }

  friend ZEQString operator+(const ZEQString& a, const ZEQString& b);
  friend bool operator==(const ZEQString& a, const ZEQString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const ZEQString& a, const ZEQString& b) { return a.text_ != b.text_; }
  friend bool operator==(const ZEQString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend bool operator<(const ZEQString& a, const ZEQString& b) { return a.text_ < b.text_; }

private:
  std::string text_;
};

#endif
