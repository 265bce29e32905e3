// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_STRING_H
#define ZEQ_STRING_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

/// The host's narrow string: UTF-8 text for identifiers, class, library and
/// resource-file names and message keys.
///
/// Identifiers and message keys are short: up to InlineRoom bytes are kept in
/// the string itself, so building and copying them allocates nothing.
class ZEQString {
public:
  static constexpr std::size_t InlineRoom = 63;

  ZEQString() { inline_[0] = '\0'; }
  /// A null text gives the empty string. Inline, so that a short name is
  /// measured and copied in place.
  ZEQString(const char* text) {
    const std::size_t size = text ? std::strlen(text) : 0;
    if (size > InlineRoom) {
      inline_[0] = '\0';
      Assign(std::string_view(text, size));
      return;
    }
    if (size)
      std::memcpy(inline_, text, size);
    inline_[size] = '\0';
    size_ = size;
  }
  explicit ZEQString(std::string_view text) : ZEQString() { Assign(text); }
  explicit ZEQString(const std::string& text) : ZEQString() { Assign(text); }
  ZEQString(const ZEQString& other) : ZEQString() { Assign(other.View()); }
  ZEQString(ZEQString&& other) noexcept : ZEQString() { *this = std::move(other); }
  ZEQString& operator=(const ZEQString& other);
  /// Inline, and the room kept inline copied whole, in a few fixed moves
  /// instead of a call measured by the text.
  ZEQString& operator=(ZEQString&& other) noexcept {
    if (this != &other) {
      heap_ = std::move(other.heap_);
      size_ = other.size_;
      capacity_ = other.capacity_;
      if (!heap_)
        std::memcpy(inline_, other.inline_, sizeof inline_);
      other.size_ = 0;
      other.capacity_ = InlineRoom;
      other.inline_[0] = '\0';
    }
    return *this;
  }
  ~ZEQString() = default;

  /// Appends `text` (a null text appends nothing) and returns this string.
  ZEQString& Append(const char* text);
  ZEQString& Append(const ZEQString& text) { return Append(text.View()); }
  /// Host side: makes the string `size` bytes long and returns them for
  /// writing (the bytes held are kept, new ones are unset).
  char* Resize(std::size_t size);

  /// The narrow view, valid while the string is unchanged.
  operator const char*() const { return Data(); }
  const char* CastToCharPtr() const { return Data(); }
  std::string_view View() const { return {Data(), size_}; }
  std::string Std() const { return std::string(View()); }
  int GetLengthInByte() const { return static_cast<int>(size_); }
  bool IsEmpty() const { return size_ == 0; }

  friend ZEQString operator+(const ZEQString& a, const ZEQString& b);
  friend bool operator==(const ZEQString& a, const ZEQString& b) { return a.View() == b.View(); }
  friend bool operator!=(const ZEQString& a, const ZEQString& b) { return a.View() != b.View(); }
  friend bool operator==(const ZEQString& a, const char* b) {
    return a.View() == std::string_view(b ? b : "");
  }
  friend bool operator<(const ZEQString& a, const ZEQString& b) { return a.View() < b.View(); }

private:
  const char* Data() const { return heap_ ? heap_.get() : inline_; }
  char* Data() { return heap_ ? heap_.get() : inline_; }
  void Assign(std::string_view text);
  ZEQString& Append(std::string_view text);
  /// Room for `size` bytes and a NUL, the bytes held kept; gives the room
  /// let go, if any, for the caller to free once it has copied from it.
  std::unique_ptr<char[]> Grow(std::size_t size);

  std::unique_ptr<char[]> heap_; // null while the text fits inline_
  std::size_t size_ = 0;
  std::size_t capacity_ = InlineRoom;
  char inline_[InlineRoom + 1]; // written up to its NUL before it is read
};

#endif
