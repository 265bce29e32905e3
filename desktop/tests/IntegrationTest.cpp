// SPDX-License-Identifier: Apache-2.0
// What the desktop session sees of the program before any window: its
// desktop entry's name, its icon, and Qt's own texts in the user's language.
#include "DesktopApplication.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Checks the program's desktop integration against the real Qt application and the files under the
// source folder. Qt Test runs the slots in the order they are declared, all in one process, so the
// application names and environment variables one sets are still there for the next. The slot on
// file types comes last and points the process at a type database it has built itself, which works
// only if nothing has looked up a type before.
class IntegrationTest : public QObject {
  Q_OBJECT
private slots:
  void TheProgramIsKnownByItsDesktopEntryAndIcon();
  void QtsOwnTextsFollowTheUsersLanguages();
  void ProductFilesHaveATypeOfTheirOwnWhichAloneTheEntryClaims();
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
  // A pixmap's size counts device pixels: 32 logical pixels at ratio 2.0 must give 64.
  QCOMPARE(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

void IntegrationTest::QtsOwnTextsFollowTheUsersLanguages() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // A new box for each call, because a button takes its text from the translators installed when
  // it is made.
  auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
  };
  // The first language with a file wins: "xx" has none and is left out, so fr comes before de and
  // the button reads "Annuler". With no languages the source text stays.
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
    // One owner per row, destroyed at the end of the pass, so no row sees the translators of the
    // row before.
    auto owner = std::make_unique<QObject>();
    QCOMPARE(DesktopApplication::InstallQtTranslations(c.languages, folder, owner.get()), c.found);
    QCOMPARE(cancel(), QString::fromUtf8(c.cancel));
  }
  // Gone with their owner.
  QCOMPARE(cancel(), QString("Cancel"));
}

void IntegrationTest::ProductFilesHaveATypeOfTheirOwnWhichAloneTheEntryClaims() {
  const QString integration = ZEQ_SOURCE_DIR "/desktop/integration/";
  const QString tool = QStandardPaths::findExecutable("update-mime-database");
  const QString common = "/usr/share/mime/packages/freedesktop.org.xml";
  if (tool.isEmpty() || !QFile::exists(common))
    QSKIP("shared-mime-info is not installed (scripts/install-deps.sh installs it)");
  // A database of the common types and ours alone, as a desktop builds it.
  QTemporaryDir data;
  QVERIFY(QDir(data.path()).mkpath("mime/packages"));
  // The common types are needed too: the product type is checked as a kind of application/json.
  QVERIFY(QFile::copy(common, data.filePath("mime/packages/freedesktop.org.xml")));
  QVERIFY(QFile::copy(integration + "org.zeqhost.zeqdesktop.xml",
                      data.filePath("mime/packages/org.zeqhost.zeqdesktop.xml")));
  QProcess update;
  update.start(tool, {data.filePath("mime")});
  // This is also false when the tool cannot start, so the exit code is read only after a real end.
  QVERIFY(update.waitForFinished());
  QVERIFY2(update.exitCode() == 0, update.readAllStandardError().constData());
  // Read before any other look at types in this process.
  qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));
  // A folder that does not exist, to keep the user's own types out of the result.
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath("none")));
  QMimeDatabase types;
  const QString product = "application/vnd.zeqhost.product+json";
  QTemporaryDir files;
  const struct {
    const char* name;
    QByteArray content;
    const char* type;
  } cases[] = {
      {"engine.json", {}, "application/vnd.zeqhost.product+json"},
      {"compact.json", "{\"product\":\"P\",\"components\":[]}",
       "application/vnd.zeqhost.product+json"},
      {"other.json", "{\n  \"name\": \"not a product\"\n}\n", "application/json"},
      {"product.txt", "{\"product\": \"P\"}", "text/plain"},
  };
  for (const auto& c : cases) {
    QString path = ZEQ_SOURCE_DIR "/examples/" + QString(c.name);
    // Null content, as for engine.json, means the example file itself; other rows are written out
    // first.
    if (!c.content.isNull()) {
      path = files.filePath(c.name);
      // The file closes at the end of this block, which flushes it before its type is read.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    QCOMPARE(types.mimeTypeForFile(path).name(), QString(c.type));
  }
  QVERIFY(types.mimeTypeForName(product).inherits("application/json"));
  // The desktop entry claims that type, and no other.
  QFile entry(integration + "org.zeqhost.zeqdesktop.desktop");
  QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList claimed;
  for (const QByteArray& line : entry.readAll().split('\n'))
    if (line.startsWith("MimeType="))
      claimed << QString::fromUtf8(line.mid(9));
  // Comparing whole lists also fails on a second MimeType line or a second type within the line.
  QCOMPARE(claimed, QStringList{product + ";"});
}

QTEST_MAIN(IntegrationTest)
#include "IntegrationTest.moc"
