// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_UNICODE_VIEW_H
#define ZEQ_UNICODE_VIEW_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

/// A read-only view of UTF-16 code units held in one of two forms: a byte
/// per unit when every unit is below U+0100 (Latin-1), or UTF-16. Both forms
/// of the same units are equal and order alike, so code that reads units
/// needs no care for the form; a loop over many units takes them through
/// Visit, once per form, instead of asking for each unit's form.
///
/// The view is valid while the units it views are: for a string's View(),
/// until the string changes or goes.
class ZEQUnicodeView {
public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  /// The empty view.
  ZEQUnicodeView() = default;
  ZEQUnicodeView(const char16_t* units, std::size_t size) : data_(units), bits_(size) {}
  ZEQUnicodeView(std::u16string_view units) : ZEQUnicodeView(units.data(), units.size()) {}
  /// The units up to the first NUL.
  ZEQUnicodeView(const char16_t* units) : ZEQUnicodeView(std::u16string_view(units)) {}
  ZEQUnicodeView(const std::u16string& units) : ZEQUnicodeView(units.data(), units.size()) {}
  /// `size` units of a byte each at `units`.
  static ZEQUnicodeView Latin1(const unsigned char* units, std::size_t size) {
    ZEQUnicodeView view;
    view.data_ = units;
    view.bits_ = size | Latin1Bit;
    return view;
  }

  std::size_t size() const { return bits_ & ~Latin1Bit; }
  bool empty() const { return size() == 0; }
  char16_t operator[](std::size_t i) const {
    return IsLatin1() ? static_cast<const unsigned char*>(data_)[i]
                      : static_cast<const char16_t*>(data_)[i];
  }

  /// Where the units lie, in either form: views of the same units share it.
  const void* data() const { return data_; }
  /// Whether the units are held a byte each.
  bool IsLatin1() const { return bits_ & Latin1Bit; }
  /// The units held a byte each, or null when they are UTF-16.
  const unsigned char* Latin1Units() const {
    return IsLatin1() ? static_cast<const unsigned char*>(data_) : nullptr;
  }
  /// The UTF-16 units, or null when they are held a byte each.
  const char16_t* Utf16Units() const {
    return IsLatin1() ? nullptr : static_cast<const char16_t*>(data_);
  }
  /// Calls `visit(units, size)` with the units as `const unsigned char*` or
  /// `const char16_t*`, and returns what it returns.
  template <class Visitor> decltype(auto) Visit(Visitor&& visit) const {
    if (IsLatin1())
      return visit(static_cast<const unsigned char*>(data_), size());
    return visit(static_cast<const char16_t*>(data_), size());
  }

  // Inline where the form is the one asked for: short names are the most
  // of what is copied.
  /// Whether every unit is below U+0100, so that the view fits the byte form.
  bool FitsLatin1() const { return IsLatin1() || Utf16FitsLatin1(); }
  /// Writes the units as UTF-16 at `out`, which has room for size() units.
  void CopyTo(char16_t* out) const {
    if (IsLatin1())
      Widen(out);
    else if (size())
      std::memcpy(out, data_, size() * sizeof(char16_t));
  }
  /// Writes the units a byte each at `out`, which has room for size()
  /// bytes; the view must fit the byte form (FitsLatin1).
  void CopyTo(unsigned char* out) const {
    if (!IsLatin1())
      Narrow(out);
    else if (size())
      std::memcpy(out, data_, size());
  }
  /// A copy of the units as UTF-16.
  std::u16string ToUtf16() const;

  /// The `count` units from `begin`, both clipped to the view.
  ZEQUnicodeView substr(std::size_t begin, std::size_t count = npos) const;
  /// Position of the first `pattern` at or after `from`, or npos; an empty
  /// pattern is found at `from` when it lies within the view.
  std::size_t find(ZEQUnicodeView pattern, std::size_t from = 0) const;
  std::size_t find(char16_t unit, std::size_t from = 0) const;
  /// Position of the last `pattern` that starts at or before `from`, or npos.
  std::size_t rfind(ZEQUnicodeView pattern, std::size_t from = npos) const;
  /// Negative, zero or positive as this view orders before, with or after
  /// `other`, unit by unit.
  int compare(ZEQUnicodeView other) const;

  friend bool operator==(ZEQUnicodeView a, ZEQUnicodeView b) {
    if (a.size() != b.size())
      return false;
    if (a.IsLatin1() == b.IsLatin1())
      return a.size() == 0 || std::memcmp(a.data_, b.data_, a.size() * (a.IsLatin1() ? 1 : 2)) == 0;
    return EqualsMixed(a, b);
  }
  friend bool operator!=(ZEQUnicodeView a, ZEQUnicodeView b) { return !(a == b); }
  friend bool operator<(ZEQUnicodeView a, ZEQUnicodeView b) { return a.compare(b) < 0; }

private:
  bool Utf16FitsLatin1() const;
  void Widen(char16_t* out) const;
  void Narrow(unsigned char* out) const;
  /// Equality of views of equal size held in different forms.
  static bool EqualsMixed(ZEQUnicodeView a, ZEQUnicodeView b);

  /// The size's top bit tells the form, so that a view is two words,
  /// handed over in registers.
  static constexpr std::size_t Latin1Bit = ~(~std::size_t(0) >> 1);
  const void* data_ = "";
  std::size_t bits_ = Latin1Bit; // the size, and Latin1Bit for units of a byte
};

#endif
