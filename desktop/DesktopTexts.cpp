// SPDX-License-Identifier: Apache-2.0
#include "DesktopTexts.h"

#include "ZEQMsgCatalog.h"

#include <string>
#include <vector>

namespace {
const char* const Catalog = "ZEQDesktop";

ZEQUnicodeString FromQt(const QString& text) {
  return ZEQUnicodeString(text.toStdU16String());
}

// The built-in text gets its parameters as a catalog's text does.
QString Substitute(const QString& text, const QStringList& parameters) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'/' && i + 2 < text.size() && text[i + 1] == u'p' && text[i + 2] >= u'1' &&
        text[i + 2] <= u'9' && text[i + 2].unicode() - u'0' <= parameters.size()) {
      out += parameters[text[i + 2].unicode() - u'1'];
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}
} // namespace

QString DesktopTexts::Text(const char* key, const char* english, const QStringList& parameters) {
  const std::string name = std::string(Catalog) + "." + key;
  std::vector<ZEQUnicodeString> values;
  for (const QString& parameter : parameters)
    values.push_back(FromQt(parameter));
  // A sentinel that no catalog text can be tells a text found from none.
  static const ZEQUnicodeString none(std::u16string(1, u'\0'));
  const ZEQUnicodeString text = ZEQMsgCatalog::BuildMessage(Catalog, name.c_str(), values.data(),
                                                            static_cast<int>(values.size()), none);
  if (text.View() == none.View())
    return Substitute(QString::fromUtf8(english), parameters);
  return QString::fromStdU16String(text.Units());
}
