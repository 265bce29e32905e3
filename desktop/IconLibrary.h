// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_ICON_LIBRARY_H
#define ZEQ_DESKTOP_ICON_LIBRARY_H

#include <QHash>
#include <QIcon>
#include <QString>

#include <string>

/// The pictures of the icon names the module and the products use: one SVG
/// file a known name in the resources' icons/ folder (":" written as "-"),
/// so that they stay sharp at every scale. A name without a picture gets
/// an empty icon.
class IconLibrary {
public:
  explicit IconLibrary(QString folder) : folder_(std::move(folder)) {}

  QIcon Icon(const std::string& name);
  /// Whether `name` has a picture.
  bool Has(const std::string& name);

private:
  QString folder_;
  QHash<QString, QIcon> icons_;
};

#endif
