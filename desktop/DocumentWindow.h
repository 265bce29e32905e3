// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DOCUMENT_WINDOW_H
#define ZEQ_DESKTOP_DOCUMENT_WINDOW_H

#include "ProductFile.h"

#include <QMdiSubWindow>

#include <functional>
#include <string>
#include <vector>

class IconLibrary;
class QItemSelection;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

/// One document window of the frame: the tree of its product's components
/// in a view, each with the icon of its type. The window only reports what
/// the user does (a new selection, a wish to close); the main window turns
/// that into session calls.
class DocumentWindow : public QMdiSubWindow {
  Q_OBJECT
public:
  /// One selected item: its component, and the component it stands under
  /// ("" at the top of the tree).
  struct Picked {
    std::string component;
    std::string context;
  };

  /// Shows the frame's window `window`.
  DocumentWindow(const std::string& window, const QString& productPath,
                 const std::vector<ProductFile::Component>& tree, IconLibrary& icons,
                 QWidget* parent = nullptr);

  /// The frame's window's name, empty once the frame has closed it.
  const std::string& Window() const { return window_; }
  const QString& ProductPath() const { return productPath_; }
  QTreeView* View() const { return view_; }

  /// The tree's selection, in the order the items were selected.
  std::vector<Picked> Selection() const;
  bool HasSelection() const { return !order_.empty(); }
  /// Whether the tree holds component i of `components` under context i of
  /// `contexts` (at the top when there is no context i), each once, with no
  /// null entry, so that selecting those items gives the same lists back.
  bool Holds(const std::vector<std::string>& components,
             const std::vector<std::string>& contexts) const;
  /// Selects those items through the view's selection model, in order,
  /// telling the user-selection callback nothing.
  void SelectItems(const std::vector<std::string>& components,
                   const std::vector<std::string>& contexts);
  /// SelectItems, told as one selection the user made (UserSelected once),
  /// as one Ctrl-click after another makes it.
  void SelectAsUser(const std::vector<std::string>& components,
                    const std::vector<std::string>& contexts);
  /// Clears the tree's selection, telling nothing.
  void ClearSelectionQuietly();

  /// The frame has closed the window: it closes for good.
  void Release();

signals:
  /// Each selection the user makes in the tree.
  void UserSelected(DocumentWindow* document);
  /// The user asks to close the window; it stays until the frame has closed
  /// it (Release).
  void CloseRequested(DocumentWindow* document);

protected:
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void AddItems(QStandardItem* parent, const std::vector<ProductFile::Component>& tree,
                IconLibrary& icons);
  QStandardItem* Find(const std::string& component, const std::string& context) const;
  void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  std::string window_;
  QString productPath_;
  QTreeView* view_;
  QStandardItemModel* model_;
  std::vector<QPersistentModelIndex> order_; // selected items, oldest first
  bool quiet_ = false;
};

#endif
