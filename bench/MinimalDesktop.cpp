// SPDX-License-Identifier: Apache-2.0
// The floor of a zeq-desktop run on a journal: the least Qt Widgets program
// of the same shape. It shows a main window holding an MDI area with one
// document window and a combo box in its status bar, draws its first frame
// into a PNG file as zeq-desktop's screenshot does, and ends. Given a store
// file, the combo also lists its history, the last entry first: the five
// stored values read and split into lists, the names given to the combo's
// model in one step, the combo sized as zeq-desktop sizes its own.
//   minimal_desktop PNG [STORE-FILE]
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QStringList>
#include <QStringListModel>

#include "StoredHistory.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: minimal_desktop PNG [STORE-FILE]\n");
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
  QStringList lines{QStringLiteral("Ready for selection")};
  if (argc == 3) {
    StoredHistory history;
    std::string why;
    if (!history.Read(argv[2], why)) {
      std::fprintf(stderr, "minimal_desktop: cannot read %s\n", why.c_str());
      return 1;
    }
    const std::size_t entries = history.Entries();
    lines.reserve(static_cast<qsizetype>(entries) + 1);
    for (std::size_t i = entries; i-- > 0;) {
      const std::string_view name = history.Names()[i];
      lines.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    // Sized as zeq-desktop sizes its combo: not by measuring every line.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(28);
    if (auto* list = qobject_cast<QListView*>(combo->view()))
      list->setUniformItemSizes(true);
  }
  combo->setModel(new QStringListModel(lines, combo));
  window.statusBar()->addPermanentWidget(combo);
  window.resize(800, 600);
  window.show();
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "minimal_desktop: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
