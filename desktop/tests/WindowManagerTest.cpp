// SPDX-License-Identifier: Apache-2.0
// The window as a window manager frames it (run by with-window-manager.sh on
// a private X server): where it opens again, how the status bar shows a long
// message, and what a first start on a new settings folder says.
#include "DesktopOutput.h"
#include "HostReset.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "MainWindow.h"
#include "NoticeBar.h"
#include "SessionSetup.h"
#include "StatusBar.h"
#include "StatusLine.h"
#include "ZEQSysPreferenceRepository.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>

class WindowManagerTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void TheWindowOpensAgainWhereItWasLeft();
  void ALongMessageEndsAtAWordClearOfTheComboAndWholeInItsTooltip();
  void AtTheDefaultSizeAFailureShowsWhatFailedAndItsFile_data();
  void AtTheDefaultSizeAFailureShowsWhatFailedAndItsFile();
  void AFirstStartOnANewFolderStopsNobodyAndSaysHowToBegin();

private:
  /// A session and its window, shown and framed by the window manager;
  /// `settings` keeps the window's own settings.
  void Start(const QString& settings, Warn warn = {});
  void Stop();

  std::ostringstream err_;
  DesktopOutput output_{nullptr, err_};
  std::shared_ptr<PreferenceBackend> storage_;
  std::unique_ptr<HostSession> session_;
  std::unique_ptr<IconLibrary> icons_;
  std::unique_ptr<MainWindow> window_;
};

void WindowManagerTest::init() {
  zeq_test::ResetHost();
  qunsetenv("ROQNav_IG_ClearHistory");
  qunsetenv("LANGUAGE");
  qputenv("LANG", "C");
}

void WindowManagerTest::cleanup() {
  Stop();
  storage_.reset();
  ZEQSysPreferenceRepository::SetStorageFactory({});
  zeq_test::ResetHost();
}

void WindowManagerTest::Start(const QString& settings, Warn warn) {
  if (!warn)
    warn = [](const std::string&) {};
  QVERIFY(SessionSetup::InstallResources(ZEQ_SOURCE_DIR "/resources", warn));
  session_ = std::make_unique<HostSession>(
      HostSession::Options{ZEQ_MODULE_PATH, {ZEQ_PROGRAM_FOLDER}, false, storage_}, output_);
  icons_ = std::make_unique<IconLibrary>(ZEQ_SOURCE_DIR "/resources/icons");
  window_ = std::make_unique<MainWindow>(*session_, *icons_, settings);
  window_->SetErrorBoxes(false);
  session_->SetObserver(window_.get());
  window_->show();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  // Framed: the window manager has put its frame around the window.
  QTRY_VERIFY(window_->frameGeometry() != window_->geometry());
}

void WindowManagerTest::Stop() {
  if (session_)
    session_->End();
  if (window_)
    session_->SetObserver(nullptr);
  window_.reset();
  session_.reset();
}

void WindowManagerTest::TheWindowOpensAgainWhereItWasLeft() {
  QTemporaryDir settings;
  Start(settings.path());
  window_->setGeometry(302, 190, 640, 420);
  QTRY_COMPARE(window_->geometry().topLeft(), QPoint(302, 190));
  QString error;
  QVERIFY2(window_->SaveSettings(error), qPrintable(error));
  const QRect left = window_->frameGeometry();
  cleanup();
  // Start after start, each saving as the program does when it ends.
  for (int start = 1; start <= 4; ++start) {
    init();
    Start(settings.path());
    QCOMPARE(window_->frameGeometry(), left);
    QCOMPARE(window_->geometry().topLeft(), QPoint(302, 190));
    QVERIFY2(window_->SaveSettings(error), qPrintable(error));
    cleanup();
  }
}

void WindowManagerTest::ALongMessageEndsAtAWordClearOfTheComboAndWholeInItsTooltip() {
  Start(QString());
  window_->resize(900, 420);
  const QString file = QDir::homePath() + "/products/assemblies/engine-block.json";
  const QString message = "cannot save the preferences " + file +
                          ": the folder is read-only (mode 0555); it is in use by another "
                          "program, and the changes are kept and saved at the next save";
  window_->statusBar()->showMessage(message);
  StatusLine* line = window_->Status()->Line();
  QTRY_VERIFY(line->text().endsWith(QChar(0x2026)));
  const QString shown = line->text().chopped(1);
  // A path shortened, its name kept, and the cut at the end of a word of
  // the message.
  QVERIFY2(shown.startsWith(QString::fromUtf8("cannot save the preferences ")) &&
               shown.contains(QString::fromUtf8("…/engine-block.json")),
           qPrintable(shown));
  const QString last = shown.split(' ').last();
  QVERIFY2(QRegularExpression("(^| )" + QRegularExpression::escape(last) + "[ ,;:)]")
               .match(message)
               .hasMatch(),
           qPrintable(shown));
  // The text ends before the label, with room between them.
  const QLabel* label = window_->findChild<QLabel*>("ComboLabel");
  const int textEnd = line->x() + line->contentsMargins().left() +
                      line->fontMetrics().horizontalAdvance(line->text());
  QVERIFY2(textEnd + line->fontMetrics().averageCharWidth() <= label->x(),
           qPrintable(QString("text to %1, label at %2").arg(textEnd).arg(label->x())));
  QCOMPARE(line->toolTip(), message);
  QCOMPARE(line->accessibleName(), message);
  // Short enough, it shows whole, the home folder as "~"; with none, what
  // to do first.
  window_->statusBar()->showMessage("Opened " + QDir::homePath() + "/engine.json");
  QCOMPARE(line->text(), QString("Opened ~/engine.json"));
  window_->statusBar()->clearMessage();
  QCOMPARE(line->text(), QString("No product is open."));
}

void WindowManagerTest::AtTheDefaultSizeAFailureShowsWhatFailedAndItsFile_data() {
  QTest::addColumn<QByteArray>("language");
  QTest::newRow("English") << QByteArray("en");
  QTest::newRow("German") << QByteArray("de"); // a longer label beside the combo
}

void WindowManagerTest::AtTheDefaultSizeAFailureShowsWhatFailedAndItsFile() {
  QFETCH(QByteArray, language);
  qputenv("LANGUAGE", language); // Qt's threads read the environment under its lock
  Start(QString());
  const QString message = "cannot save the preferences " + QDir::homePath() +
                          "/products/assemblies/ROQImpactCombo.sqlite3: the database is in use "
                          "by another program; the changes are kept and saved at the next save";
  window_->statusBar()->showMessage(message);
  StatusLine* line = window_->Status()->Line();
  QTRY_VERIFY(line->text().endsWith(QChar(0x2026)));
  // What failed, then the file by its name, before any of the reason.
  const QString shown = line->text();
  QVERIFY2(shown.startsWith(QString::fromUtf8("cannot save the preferences …/ROQImpact")),
           qPrintable(shown));
  const QLabel* label = window_->findChild<QLabel*>("ComboLabel");
  const int textEnd =
      line->x() + line->contentsMargins().left() + line->fontMetrics().horizontalAdvance(shown);
  QVERIFY2(textEnd <= label->x(),
           qPrintable(QString("text to %1, label at %2").arg(textEnd).arg(label->x())));
  QCOMPARE(line->toolTip(), message);
  QCOMPARE(line->accessibleName(), message);

  // Where even the file's name does not fit after what failed (a larger
  // font, a narrower window), the name is shortened in its middle rather
  // than left out, and a line too narrow for both keeps what failed.
  const QFontMetrics metrics = line->fontMetrics();
  const QString failed = QString::fromUtf8("cannot save the preferences ");
  const int room = metrics.horizontalAdvance(failed + QString::fromUtf8("…/ROQImpactCombo…"));
  const QString narrow = StatusLine::Shortened(message, metrics, room);
  QVERIFY2(narrow.startsWith(failed + QString::fromUtf8("…/ROQ")) && narrow.endsWith("…") &&
               metrics.horizontalAdvance(narrow) <= room,
           qPrintable(narrow));
  const QString tight = StatusLine::Shortened(message, metrics, metrics.horizontalAdvance(failed));
  QVERIFY2(tight == QString::fromUtf8("cannot save the…") ||
               tight == QString::fromUtf8("cannot save the preferences…"),
           qPrintable(tight));
}

void WindowManagerTest::AFirstStartOnANewFolderStopsNobodyAndSaysHowToBegin() {
  // A folder made as mkdir makes one: open to other users, which the store
  // mends and says.
  QTemporaryDir home;
  const QString folder = home.filePath("settings");
  QVERIFY(QDir().mkdir(folder));
  QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
  QStringList warnings;
  auto warn = [&warnings](const std::string& text) { warnings << QString::fromStdString(text); };
  storage_ = SessionSetup::InstallStorage(folder.toStdString(), warn);
  Start(folder, warn);
  QVERIFY(window_->StartTool());
  QVERIFY2(!warnings.isEmpty(), "the folder's mode was not mended");
  window_->ShowWarnings(warnings);
  QCoreApplication::processEvents();
  // Said in the window, with nothing to answer.
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(window_->Notice()->isVisible());
  QVERIFY2(window_->Notice()->Text().contains("0755"), qPrintable(window_->Notice()->Text()));
  // The empty area and the status bar say how to begin.
  auto* area = window_->findChild<QMdiArea*>("DocumentArea");
  QVERIFY(area && area->subWindowList().isEmpty());
  QVERIFY2(area->accessibleDescription().contains("Ctrl+O"),
           qPrintable(area->accessibleDescription()));
  QCOMPARE(window_->Status()->Line()->text(), QString("No product is open."));
  QVERIFY(!window_->Combo()->isEnabled());
  // Once a product is open the area is the document's; once it has closed,
  // the window is as at the start again, the combo too.
  QVERIFY(window_->OpenProduct(ZEQ_SOURCE_DIR "/examples/engine.json"));
  QVERIFY(area->accessibleDescription().isEmpty());
  QVERIFY(window_->Combo()->isEnabled());
  QVERIFY(window_->Status()->Line()->text() != QString("No product is open."));
  QTest::keySequence(window_.get(), QKeySequence(Qt::CTRL | Qt::Key_W));
  QTRY_VERIFY(area->subWindowList().isEmpty());
  QVERIFY(!window_->Combo()->isEnabled());
  QVERIFY(!area->accessibleDescription().isEmpty());
}

QTEST_MAIN(WindowManagerTest)
#include "WindowManagerTest.moc"
