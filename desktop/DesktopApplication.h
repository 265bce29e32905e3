// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_APPLICATION_H
#define ZEQ_DESKTOP_DESKTOP_APPLICATION_H

#include <QString>
#include <QStringList>

class QObject;

#include <string>
#include <vector>

/// What makes zeq-desktop one program among others on a desktop: its names,
/// the desktop entry and icon the session's window manager and task bar
/// show, and Qt's own texts (standard buttons, dialogs, the window menus of
/// the documents) in the user's language, as its own catalog is.
class DesktopApplication {
public:
  /// The name of the desktop entry, the metainfo and the icon.
  static const char* const Id;

  /// Sets the names, version, desktop entry and window icon of the running
  /// QApplication, and installs Qt's translations for the user's languages.
  static void Prepare(const char* version);

  /// Installs Qt's translations from `folder` for `languages`, most wanted
  /// first: each text comes from the first language that has it, as the
  /// program's own catalog texts do. They belong to `owner`, and leave with
  /// it. The languages a translation was found for, in that order.
  static QStringList InstallQtTranslations(const std::vector<std::string>& languages,
                                           const QString& folder, QObject* owner);
};

#endif
