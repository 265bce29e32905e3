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
  /// The icon of a name held once for the process, as the combo's lines
  /// hold theirs: found by its address, with no text hashed.
  QIcon Icon(const std::string* interned);
  /// Whether `name` has a picture.
  bool Has(const std::string& name);

private:
  QString folder_;
  QHash<QString, QIcon> icons_;
  QHash<const std::string*, QIcon> byAddress_;
};

#endif
