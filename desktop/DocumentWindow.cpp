// SPDX-License-Identifier: Apache-2.0
#include "DocumentWindow.h"

#include "DesktopTexts.h"
#include "IconLibrary.h"
#include "TabOrder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

namespace {
// Shows a tree of components in an MDI sub-window and reports what the user selects or wants
// closed. First-column items carry their component's identifier under this role, and Find gets
// from an identifier and its parent's back to the item. Selection changes run through
// SelectionChanged, which keeps `order_` and emits UserSelected unless `quiet_` is set. Closing
// takes two steps: closeEvent refuses and emits CloseRequested until Release has emptied
// `window_`.
constexpr int IdRole = Qt::UserRole + 1;
} // namespace

DocumentWindow::DocumentWindow(const std::string& window, const QString& productPath,
                               const std::vector<ProductFile::Component>& tree, IconLibrary& icons,
                               QWidget* parent)
    : QMdiSubWindow(parent), window_(window), productPath_(productPath), view_(new QTreeView(this)),
      model_(new QStandardItemModel(this)) {
  setWindowTitle(QString::fromStdString(window));
  setWindowIcon(icons.Icon("Product"));
  model_->setHorizontalHeaderLabels(
      {DesktopTexts::Text("Tree.Component", "Component"), DesktopTexts::Text("Tree.Type", "Type")});
  AddItems(model_->invisibleRootItem(), tree, icons);
  // The view gets a new selection model with this call, so the connection to selectionChanged has
  // to come after it.
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setUniformRowHeights(true);
  view_->expandAll();
  view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  view_->setAccessibleName(DesktopTexts::Text("Tree.Name", "Components of /p1", {windowTitle()}));
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &DocumentWindow::SelectionChanged);
  setWidget(view_);
  // An accepted close then only hides the window; the object is not deleted by it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The main window's Close and Window menu carry the keys; the same keys
  // on each document's own menu would make every one of them ambiguous.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions())
      action->setShortcuts({});
}

void DocumentWindow::AddItems(QStandardItem* parent,
                              const std::vector<ProductFile::Component>& tree, IconLibrary& icons) {
  for (const ProductFile::Component& component : tree) {
    auto* item = new QStandardItem(QString::fromStdString(component.name));
    item->setData(QString::fromStdString(component.id), IdRole);
    item->setToolTip(QString::fromStdString(component.id));
    if (component.hasType)
      item->setIcon(icons.Icon(component.type));
    auto* type = new QStandardItem(QString::fromStdString(component.type));
    // The model owns both items from here on. Only the first carries the identifier, so a search
    // in column 0 finds each row once.
    parent->appendRow({item, type});
    AddItems(item, component.children, icons);
  }
}

QStandardItem* DocumentWindow::Find(const std::string& component,
                                    const std::string& context) const {
  const QString id = QString::fromStdString(component);
  // Searches all levels from the first row, with -1 for no limit on the hits, since one component
  // may stand under several parents.
  const QModelIndexList found =
      model_->match(model_->index(0, 0), IdRole, id, -1,
                    Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
  for (const QModelIndex& index : found) {
    const QModelIndex parent = index.parent();
    const std::string parentId =
        parent.isValid() ? parent.data(IdRole).toString().toStdString() : std::string();
    // An empty context matches only items at the top. With "Bolt" under "Door" and under "Frame",
    // the context "Frame" passes over the first hit and returns the second.
    if (parentId == context)
      return model_->itemFromIndex(index);
  }
  return nullptr;
}

// Tells whether SelectItems can select exactly these: that method uses what Find returns without a
// test, so a list refused here must not be given to it.
bool DocumentWindow::Holds(const std::vector<std::string>& components,
                           const std::vector<std::string>& contexts) const {
  if (contexts.size() > components.size())
    return false;
  std::vector<QStandardItem*> items;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string context = i < contexts.size() ? contexts[i] : std::string();
    // Top level is expressed by leaving the context off the end of the list. Component "A" with no
    // contexts is looked for at the top; with the context "" it is refused.
    if (components[i].empty() || (i < contexts.size() && context.empty()))
      return false;
    QStandardItem* item = Find(components[i], context);
    // The same item twice is refused as well, since a row can be selected only once.
    if (!item || std::find(items.begin(), items.end(), item) != items.end())
      return false;
    items.push_back(item);
  }
  return true;
}

void DocumentWindow::SelectItems(const std::vector<std::string>& components,
                                 const std::vector<std::string>& contexts) {
  QItemSelectionModel* selection = view_->selectionModel();
  // SelectionChanged still runs and fills `order_`; only its signal is held back. The former value
  // returns when the method is left.
  const QScopedValueRollback<bool> quiet(quiet_, true);
  selection->clearSelection();
  order_.clear();
  for (std::size_t i = 0; i < components.size(); ++i) {
    QStandardItem* item = Find(components[i], i < contexts.size() ? contexts[i] : std::string());
    // Selected one by one, so that `order_` ends up in the order of `components`.
    selection->select(item->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current item without touching the selection; the last component ends up
    // current, and SelectAsUser scrolls to it.
    selection->setCurrentIndex(item->index(), QItemSelectionModel::NoUpdate);
  }
}

void DocumentWindow::SelectAsUser(const std::vector<std::string>& components,
                                  const std::vector<std::string>& contexts) {
  SelectItems(components, contexts);
  view_->scrollTo(view_->currentIndex());
  // Emitted once for the whole list, after SelectItems has ended its quiet stretch.
  emit UserSelected(this);
}

void DocumentWindow::ClearSelectionQuietly() {
  const QScopedValueRollback<bool> quiet(quiet_, true);
  view_->selectionModel()->clearSelection();
  order_.clear();
}

void DocumentWindow::SelectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
  // Keep the order in which items were chosen: the first one chosen is the
  // one a single-selection summary and the impact command see first.
  for (const QModelIndex& index : deselected.indexes())
    if (index.column() == 0)
      order_.erase(std::remove(order_.begin(), order_.end(), QPersistentModelIndex(index)),
                   order_.end());
  // Whole rows are selected, so each one arrives with an index per column; counting column 0 alone
  // enters it once.
  for (const QModelIndex& index : selected.indexes())
    if (index.column() == 0)
      order_.emplace_back(index);
  if (!quiet_)
    emit UserSelected(this);
}

std::vector<DocumentWindow::Picked> DocumentWindow::Selection() const {
  std::vector<Picked> picked;
  for (const QPersistentModelIndex& index : order_) {
    // A persistent index turns invalid when its row is removed from the model.
    if (!index.isValid())
      continue;
    const QModelIndex parent = index.parent();
    picked.push_back(
        {index.data(IdRole).toString().toStdString(),
         parent.isValid() ? parent.data(IdRole).toString().toStdString() : std::string()});
  }
  return picked;
}

// The empty name is what closeEvent takes as leave to close, so this has to come before the final
// close.
void DocumentWindow::Release() {
  window_.clear();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  if (window_.empty()) {
    event->accept();
    return;
  }
  // The frame decides: it announces the deletion and then releases us.
  event->ignore();
  emit CloseRequested(this);
}

bool DocumentWindow::focusNextPrevChild(bool next) {
  QWidget* from = QApplication::focusWidget();
  // Starts from the focused widget when it lies inside this window, otherwise from the window
  // itself.
  return TabOrder::Move(from && isAncestorOf(from) ? from : this, next);
}
