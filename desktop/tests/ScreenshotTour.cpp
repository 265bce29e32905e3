// SPDX-License-Identifier: Apache-2.0
// Pictures of the window for the documentation, as a window manager shows
// it: the first start, a long status message, the View menu and About.
// Run by scripts/make-window-screenshots.sh on a private X server:
//   desktop_screenshots FOLDER SUFFIX
// writes FOLDER/zeq-desktop-WHAT-SUFFIX.png in the user's language.
#include "DesktopApplication.h"
#include "DesktopOutput.h"
#include "HostSession.h"
#include "IconLibrary.h"
#include "MainWindow.h"
#include "SessionSetup.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <sstream>

#include <sys/stat.h>

namespace {
// The window and what is open over it, from the screen as the user sees it.
bool Shoot(const QWidget& window, const QWidget* over, const QString& path) {
  QRect area = window.frameGeometry();
  if (over)
    area = area.united(over->frameGeometry());
  const QPixmap screen =
      window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (screen.save(path, "PNG"))
    return true;
  std::cerr << path.toStdString() << ": the picture cannot be written\n";
  return false;
}
} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: desktop_screenshots FOLDER SUFFIX\n";
    return 2;
  }
  DesktopApplication::Prepare("0.1.0");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString suffix = QString::fromLocal8Bit(argv[2]);
  auto named = [&](const char* what) {
    return folder + "/zeq-desktop-" + what + "-" + suffix + ".png";
  };
  // A first start on a folder made with mkdir: the store makes it private.
  QTemporaryDir home;
  const QString settings = home.filePath("settings");
  QDir().mkdir(settings);
  ::chmod(QFile::encodeName(settings).constData(), 0755);
  QStringList warnings;
  auto warn = [&warnings](const std::string& text) { warnings << QString::fromStdString(text); };
  if (!SessionSetup::InstallResources(ZEQ_SOURCE_DIR "/resources", warn))
    return 1;
  HostSession::Options options{ZEQ_MODULE_PATH, {ZEQ_PROGRAM_FOLDER}, false,
                               SessionSetup::InstallStorage(settings.toStdString(), warn)};
  std::ostringstream err;
  DesktopOutput output(nullptr, err);
  HostSession session(options, output);
  IconLibrary icons(ZEQ_SOURCE_DIR "/resources/icons");
  bool written = true;
  {
    MainWindow window(session, icons, settings);
    session.SetObserver(&window);
    window.setGeometry(60, 60, 760, 480);
    window.show();
    written &= QTest::qWaitForWindowActive(&window);
    window.StartTool();
    window.ShowWarnings(warnings);
    QTest::qWait(0);
    written &= Shoot(window, nullptr, named("first-start"));

    window.OpenProduct(ZEQ_SOURCE_DIR "/examples/engine.json");
    window.statusBar()->showMessage(
        "cannot save the preferences " + QDir::homePath() +
        "/products/assemblies/ROQImpactCombo.sqlite3: the database is in use by another "
        "program; the changes are kept and saved at the next save");
    QTest::qWait(0);
    written &= Shoot(window, nullptr, named("status-bar"));

    QMenu* view = window.ViewMenu();
    QTest::keyClick(&window, Qt::Key_V, Qt::AltModifier); // English
    if (!view->isVisible())
      view->popup(window.menuBar()->mapToGlobal(
          window.menuBar()->actionGeometry(view->menuAction()).bottomLeft()));
    written &= QTest::qWaitForWindowExposed(view);
    written &= Shoot(window, view, named("view-menu"));
    view->close();

    QTimer::singleShot(0, [&] {
      QWidget* about = QApplication::activeModalWidget();
      if (about) {
        written &= QTest::qWaitForWindowExposed(about);
        QTest::qWait(0);
        written &= Shoot(window, about, named("about"));
        about->close();
      } else {
        written = false;
      }
    });
    window.findChild<QAction*>("AboutAction")->trigger();
    QString error;
    window.SaveSettings(error);
    session.End();
    session.SetObserver(nullptr);
  }
  return written ? 0 : 1;
}
