// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_WARN_H
#define ZEQ_HOST_WARN_H

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

/// Receives one line of warning, without line end: what the session and
/// its parts leave out or cannot do, told and gone on from. Each line has a
/// kind, so that a front end can make damage stand out from a notice
/// without reading the text; a receiver of the text alone gets both.
class Warn {
public:
  enum class Kind {
    Notice, ///< mended or waited for, nothing lost (a folder made private)
    Damage, ///< something saved was damaged or lost (a store moved aside)
  };
  using Sink = std::function<void(Kind kind, const std::string& text)>;

  Warn() = default;
  Warn(std::nullptr_t) {}
  /// A receiver of the text alone.
  template <typename Text, typename = std::enable_if_t<
                               !std::is_same_v<std::decay_t<Text>, Warn> &&
                               std::is_invocable_v<std::decay_t<Text>&, const std::string&>>>
  Warn(Text text)
      : sink_([text = std::move(text)](Kind, const std::string& line) mutable { text(line); }) {}
  /// A receiver of the kind and the text.
  static Warn ByKind(Sink sink) {
    Warn warn;
    warn.sink_ = std::move(sink);
    return warn;
  }

  /// A notice.
  void operator()(const std::string& text) const { Tell(Kind::Notice, text); }
  /// Damage or loss.
  void Damage(const std::string& text) const { Tell(Kind::Damage, text); }
  void Tell(Kind kind, const std::string& text) const {
    if (sink_)
      sink_(kind, text);
  }
  explicit operator bool() const { return static_cast<bool>(sink_); }

private:
  Sink sink_;
};

#endif
