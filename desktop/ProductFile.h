// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_PRODUCT_FILE_H
#define ZEQ_DESKTOP_PRODUCT_FILE_H

#include "Expected.h"

#include <QString>

#include <string>
#include <vector>

/// A product as a file of the desktop holds it: a name and a tree of
/// components. The format is JSON:
///
///     {"product": "Engine",
///      "components": [{"id": "engine", "name": "Engine", "type": "Product",
///                      "children": [{"id": "bolt", "name": "Bolt", "type": "Part"}]}]}
///
/// "id" is required and unique in the file; "name" defaults to the id;
/// "type" may be left out (no type); "alias": false makes a component
/// without a display name; "children" lists the components it holds.
class ProductFile {
public:
  struct Component {
    std::string id;
    std::string name;
    bool hasType = false;
    std::string type;
    bool alias = true;
    std::vector<Component> children;
  };

  QString path;
  std::string name;
  std::vector<Component> components;

  /// Reads `path`; a failure with a one-line message naming the file and
  /// what is wrong in it when it cannot be read (its cause Missing when it
  /// is not there) or is not a product.
  static Expected<ProductFile> Read(const QString& path);
  /// The same for bytes already read; `path` only names them in messages.
  static Expected<ProductFile> Parse(const QByteArray& bytes, const QString& path);
};

#endif
