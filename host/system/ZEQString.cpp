#include "ZEQString.h"

ZEQString::ZEQString(const char* text) : text_(text ? text : "") {}

ZEQString& ZEQString::Append(const char* text) {
  if (text)
    text_ += text;
  return *this;
}

ZEQString& ZEQString::Append(const ZEQString& text) {
  text_ += text.text_;
  return *this;
}

ZEQString operator+(const ZEQString& a, const ZEQString& b) { return ZEQString(a.text_ + b.text_); }
