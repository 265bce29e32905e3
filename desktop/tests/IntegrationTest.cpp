// SPDX-License-Identifier: Apache-2.0
// What the desktop session sees of the program before any window: its
// desktop entry's name, its icon, and Qt's own texts in the user's language.
#include "DesktopApplication.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>

#include <memory>

class IntegrationTest : public QObject {
  Q_OBJECT
private slots:
  void TheProgramIsKnownByItsDesktopEntryAndIcon();
  void QtsOwnTextsFollowTheUsersLanguages();
};

void IntegrationTest::TheProgramIsKnownByItsDesktopEntryAndIcon() {
  DesktopApplication::Prepare("1.2.3");
  QCOMPARE(QGuiApplication::desktopFileName(), QString("org.zeqhost.zeqdesktop"));
  QCOMPARE(QCoreApplication::applicationName(), QString("zeq-desktop"));
  QCOMPARE(QCoreApplication::applicationVersion(), QString("1.2.3"));
  // The built-in picture, drawn sharp at 100% and 200%.
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
  QCOMPARE(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

void IntegrationTest::QtsOwnTextsFollowTheUsersLanguages() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
  };
  const struct {
    std::vector<std::string> languages;
    QStringList found;
    const char* cancel;
  } cases[] = {
      {{}, {}, "Cancel"},
      // A region without a file of its own is found through its language.
      {{"fr_CA", "fr"}, {"fr"}, "Annuler"},
      {{"de", "fr"}, {"de", "fr"}, "Abbrechen"},
      {{"xx", "fr", "de"}, {"fr", "de"}, "Annuler"},
  };
  for (const auto& c : cases) {
    auto owner = std::make_unique<QObject>();
    QCOMPARE(DesktopApplication::InstallQtTranslations(c.languages, folder, owner.get()), c.found);
    QCOMPARE(cancel(), QString::fromUtf8(c.cancel));
  }
  // Gone with their owner.
  QCOMPARE(cancel(), QString("Cancel"));
}

QTEST_MAIN(IntegrationTest)
#include "IntegrationTest.moc"
