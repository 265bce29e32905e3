// SPDX-License-Identifier: Apache-2.0
#include "RecentProducts.h"

#include "DesktopTexts.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

// Keeps a list of product paths, newest first, and shows it in a menu. The constructor makes a
// fixed set of Count actions once; Fill then only relabels, shows or hides them from paths_, so a
// change to paths_ must be followed by Fill. Choosing an entry emits Chosen with the path held in
// its action's data.
RecentProducts::RecentProducts(QMenu* menu, QObject* parent) : QObject(parent), menu_(menu) {
  for (int i = 0; i < Count; ++i) {
    QAction* action = menu_->addAction(QString());
    connect(action, &QAction::triggered, this,
            [this, action] { emit Chosen(action->data().toString()); });
    actions_.push_back(action);
  }
  menu_->addSeparator();
  clear_ = menu_->addAction(DesktopTexts::Text("Action.ClearRecent", "&Clear List"));
  connect(clear_, &QAction::triggered, this, [this] { SetPaths({}); });
  Fill();
}

void RecentProducts::SetPaths(const QStringList& paths) {
  paths_ = paths.mid(0, Count);
  Fill();
}

void RecentProducts::Remember(const QString& path) {
  // Removing the path first moves a known one to the front without a duplicate; SetPaths then
  // drops the oldest beyond Count.
  paths_.removeAll(path);
  paths_.prepend(path);
  SetPaths(paths_);
}

void RecentProducts::Forget(const QString& path) {
  if (paths_.removeAll(path) > 0)
    Fill();
}

QString RecentProducts::LastFolder() const {
  return paths_.isEmpty() ? QString() : QFileInfo(paths_.first()).absolutePath();
}

void RecentProducts::Fill() {
  for (int i = 0; i < Count; ++i) {
    QAction* action = actions_[static_cast<std::size_t>(i)];
    const bool used = i < paths_.size();
    // Unused slots are hidden and blanked. A first entry "A&B.json" gets the text "&1 A&&B.json",
    // the doubled ampersand showing as a plain one.
    action->setVisible(used);
    // Numbered as recent lists are, each number the entry's key.
    action->setText(used ? QStringLiteral("&%1 %2").arg(i + 1).arg(
                               QFileInfo(paths_[i]).fileName().replace('&', "&&"))
                         : QString());
    action->setToolTip(used ? paths_[i] : QString());
    action->setData(used ? paths_[i] : QString());
  }
  clear_->setEnabled(!paths_.isEmpty());
  menu_->setEnabled(!paths_.isEmpty());
}
