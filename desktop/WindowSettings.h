// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_WINDOW_SETTINGS_H
#define ZEQ_DESKTOP_WINDOW_SETTINGS_H

#include <QString>

#include <memory>

class QSettings;

/// The window's own settings file (its place, panels, recent products and
/// the clear-history line), readable by its user only. A file that is not a
/// regular file is left alone and not used; a damaged one is moved aside as
/// damaged preferences are, to the first free name of FILE.damaged,
/// FILE.damaged-2, ..., so that an older copy is never lost, and the window
/// starts as new. In a folder of another user nothing is read or written.
class WindowSettings {
public:
  /// The folder the window's file goes in: the chosen `settingsFolder`
  /// when `chosen` (a session kept apart keeps everything there); else
  /// $XDG_STATE_HOME/zeq-host, or ~/.local/state/zeq-host when that is
  /// unset or not absolute. Empty when `settingsFolder` is (nothing kept).
  static QString Folder(const QString& settingsFolder, bool chosen);
  /// `file` empty: nothing is kept.
  explicit WindowSettings(const QString& file);
  ~WindowSettings();
  WindowSettings(const WindowSettings&) = delete;
  WindowSettings& operator=(const WindowSettings&) = delete;

  /// Null when nothing is kept.
  QSettings* Settings() const { return settings_.get(); }
  /// What was found at opening, for the user; empty when all was well.
  const QString& Problem() const { return problem_; }
  /// Writes what was set; false with `error` naming the file when it could
  /// not be written.
  bool Save(QString& error);

private:
  std::unique_ptr<QSettings> settings_;
  QString problem_;
};

#endif
