// SPDX-License-Identifier: Apache-2.0
#include "DesktopApplication.h"

#include "SessionSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

const char* const DesktopApplication::Id = "org.zeqhost.zeqdesktop";

void DesktopApplication::Prepare(const char* version) {
  // A resource of a static library is there only once it is asked for.
  Q_INIT_RESOURCE(zeq_desktop);
  QApplication::setApplicationName("zeq-desktop");
  QApplication::setApplicationDisplayName(QStringLiteral("ZEQ Desktop"));
  QApplication::setApplicationVersion(QString::fromUtf8(version));
  QApplication::setDesktopFileName(QString::fromUtf8(Id));
  // The installed theme's icon where there is one, else the built-in copy.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QString::fromUtf8(Id), QIcon(QStringLiteral(":/icons/%1.svg").arg(Id))));
  InstallQtTranslations(SessionSetup::Languages(),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                        QCoreApplication::instance());
}

QStringList DesktopApplication::InstallQtTranslations(const std::vector<std::string>& languages,
                                                      const QString& folder, QObject* owner) {
  // The translator installed last is asked first: the least wanted language
  // goes in first.
  QStringList found;
  for (auto language = languages.rbegin(); language != languages.rend(); ++language) {
    // The file of that very language: "fr_CA" is followed by "fr" anyway,
    // and Qt's own fallback would load the same file twice.
    const QString file =
        folder + QStringLiteral("/qtbase_") + QString::fromStdString(*language) + ".qm";
    auto* translator = new QTranslator(owner);
    if (!QFileInfo(file).isFile() || !translator->load(file)) {
      delete translator;
      continue;
    }
    QCoreApplication::installTranslator(translator);
    found.prepend(QString::fromStdString(*language));
  }
  return found;
}
