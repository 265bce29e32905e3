// SPDX-License-Identifier: Apache-2.0
#include "IconLibrary.h"

#include <QFileInfo>

QIcon IconLibrary::Icon(const std::string& name) {
  const QString key = QString::fromStdString(name);
  auto found = icons_.constFind(key);
  if (found != icons_.constEnd())
    return *found;
  QIcon icon;
  // Names are the module's and the products'; only a plain file name is
  // looked up, never a path.
  QString file = key;
  file.replace(':', '-');
  const bool plain =
      !file.isEmpty() && !file.contains('/') && !file.contains('\\') && !file.startsWith('.');
  const QString path = folder_ + "/" + file + ".svg";
  if (plain && QFileInfo(path).isFile())
    icon = QIcon(path);
  icons_.insert(key, icon);
  return icon;
}

QIcon IconLibrary::Icon(const std::string* interned) {
  auto found = byAddress_.constFind(interned);
  if (found != byAddress_.constEnd())
    return *found;
  const QIcon icon = Icon(*interned);
  byAddress_.insert(interned, icon);
  return icon;
}

bool IconLibrary::Has(const std::string& name) {
  return !Icon(name).isNull();
}
