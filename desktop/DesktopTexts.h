// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_TEXTS_H
#define ZEQ_DESKTOP_DESKTOP_TEXTS_H

#include <QString>
#include <QStringList>

/// The desktop's own texts, from the message catalog ZEQDesktop in the
/// user's language, as the session's catalog loader finds it. Parameters
/// replace the markers "/p1" to "/p9" literally, as in every catalog text;
/// nothing in a text or a parameter is taken as a format.
class DesktopTexts {
public:
  /// The text of ZEQDesktop.`key`, else `english`, with `parameters` put in
  /// place of its markers; a marker without a parameter stays as it is.
  static QString Text(const char* key, const char* english, const QStringList& parameters = {});
};

#endif
