// SPDX-License-Identifier: Apache-2.0
#include "ProductFile.h"

#include "RegularFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A product is a document a person edits, not a data dump.
constexpr qint64 LargestFile = 16 * 1024 * 1024;

// Reads the component tree; what is wrong in it says where, without the
// file's name, which the caller puts before it.
class TreeReader {
public:
  using Components = std::vector<ProductFile::Component>;

  // Reads one list and, through Component(), the lists nested in it; the first failure ends the
  // whole read. An empty list is fine, but a missing one arrives as an undefined value and is
  // refused as not a list.
  Expected<Components> Read(const QJsonValue& value, const QString& where, int depth) {
    if (!value.isArray())
      return Fail(where + " is not a list");
    // Bounds the recursion. The product's own list is depth 0, so a list at depth 64 is still read
    // and one at 65 is refused.
    if (depth > 64)
      return Fail(where + " is nested more than 64 deep");
    const QJsonArray list = value.toArray();
    Components out;
    for (qsizetype i = 0; i < list.size(); ++i) {
      // Counts from 1 for the reader. The number is filled in before `where`, which can hold an id
      // from the file with a "%1" of its own.
      Expected<ProductFile::Component> component =
          Component(list[i], QString("component %1 of %2").arg(i + 1).arg(where), depth);
      if (!component)
        return component.Why();
      out.push_back(std::move(*component));
    }
    return out;
  }

private:
  Expected<ProductFile::Component> Component(const QJsonValue& value, const QString& where,
                                             int depth) {
    if (!value.isObject())
      return Fail(where + " is not an object");
    const QJsonObject object = value.toObject();
    // Refusing unknown fields makes a misspelt "nmae" an error instead of a silently lost name.
    for (const QString& key : object.keys())
      if (key != "id" && key != "name" && key != "type" && key != "alias" && key != "children")
        return Fail(where + " has an unknown field \"" + key + "\"");
    const QJsonValue id = object.value("id");
    if (!id.isString() || id.toString().isEmpty())
      return Fail(where + " has no \"id\" (a text that is not empty)");
    ProductFile::Component out;
    out.id = id.toString().toStdString();
    const QString named = "component \"" + id.toString() + "\"";
    // One set serves the whole tree, so ids must be unique across branches, not just among
    // siblings. The id goes in before the children are read, so a child repeating its parent's id
    // is refused too.
    if (ids_.contains(id.toString()))
      return Fail(named + " appears twice");
    ids_.insert(id.toString());
    // Without a "name" the id stands in; a "name" that is present but empty stays empty.
    out.name = out.id;
    if (object.contains("name")) {
      if (!object.value("name").isString())
        return Fail(named + ": \"name\" is not a text");
      out.name = object.value("name").toString().toStdString();
    }
    if (object.contains("type")) {
      if (!object.value("type").isString())
        return Fail(named + ": \"type\" is not a text");
      // Tells a "type" given as "" from one left out.
      out.hasType = true;
      out.type = object.value("type").toString().toStdString();
    }
    if (object.contains("alias")) {
      if (!object.value("alias").isBool())
        return Fail(named + ": \"alias\" is not true or false");
      out.alias = object.value("alias").toBool();
    }
    if (object.contains("children")) {
      Expected<Components> children =
          Read(object.value("children"), "the children of " + named, depth + 1);
      if (!children)
        return children.Why();
      out.children = std::move(*children);
    }
    return out;
  }

  static Failure Fail(const QString& message) { return {message.toStdString()}; }

  QSet<QString> ids_;
};
} // namespace

namespace {
// Passes on the cause of the failure along with the message, which NotAProduct() has none of.
Failure Unreadable(const QString& path, const Failure& why) {
  return {(path + ": cannot be read: " + QString::fromStdString(why.message)).toStdString(),
          why.cause};
}

Failure NotAProduct(const QString& message) {
  return {message.toStdString()};
}
} // namespace

// Owns the descriptor once it is open, so every return after that must come after a close.
Expected<ProductFile> ProductFile::Read(const QString& path) {
  const Expected<int> fd = RegularFile::Open(QFile::encodeName(path).toStdString());
  if (!fd)
    return Unreadable(path, fd.Why());
  struct stat info;
  // Exactly 16777216 bytes still pass. If fstat fails, the read goes on, with the same limit given
  // to ReadAll.
  if (fstat(*fd, &info) == 0 && info.st_size > LargestFile) {
    close(*fd);
    return NotAProduct(path + ": is larger than 16 MiB; it is not a product file");
  }
  const Expected<std::string> content =
      RegularFile::ReadAll(*fd, static_cast<std::size_t>(LargestFile));
  // Closed before the result is checked, so one call covers both success and failure.
  close(*fd);
  if (!content)
    return Unreadable(path, content.Why());
  return Parse(QByteArray::fromStdString(*content), path);
}

// Works on the bytes alone; `path` only goes into the messages and the result.
Expected<ProductFile> ProductFile::Parse(const QByteArray& bytes, const QString& path) {
  QJsonParseError parse;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError)
    return NotAProduct(QString("%1: not a product file: %2 at byte %3")
                           .arg(path, parse.errorString())
                           .arg(parse.offset));
  // For a document that is not an object this gives an empty one, so the lookups below are
  // harmless.
  const QJsonObject top = document.object();
  if (!document.isObject() || !top.value("product").isString() ||
      top.value("product").toString().isEmpty())
    return NotAProduct(path + ": not a product file: it needs \"product\", the product's name");
  ProductFile read;
  read.path = path;
  read.name = top.value("product").toString().toStdString();
  // A fresh reader for each parse starts with no ids seen; a reused one would refuse ids from an
  // earlier product.
  Expected<TreeReader::Components> components =
      TreeReader().Read(top.value("components"), "the product", 0);
  if (!components)
    return NotAProduct(path + ": " + QString::fromStdString(components.Error()));
  read.components = std::move(*components);
  return read;
}
