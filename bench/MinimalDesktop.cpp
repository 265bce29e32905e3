// SPDX-License-Identifier: Apache-2.0
// The floor of a zeq-desktop run on a journal: the least Qt Widgets program
// of the same shape. It shows a main window holding an MDI area with one
// document window and a combo box in its status bar, draws its first frame
// into a PNG file as zeq-desktop's screenshot does, and ends.
//   minimal_desktop PNG
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStatusBar>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_desktop PNG\n");
    return 2;
  }
  QApplication application(argc, argv);
  QMainWindow window;
  auto* area = new QMdiArea;
  window.setCentralWidget(area);
  QMdiSubWindow* document = area->addSubWindow(new QWidget);
  document->setWindowTitle(QStringLiteral("A.doc"));
  document->resize(360, 260);
  auto* combo = new QComboBox;
  combo->addItem(QStringLiteral("Ready for selection"));
  window.statusBar()->addPermanentWidget(combo);
  window.resize(800, 600);
  window.show();
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "minimal_desktop: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
