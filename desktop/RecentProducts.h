// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_RECENT_PRODUCTS_H
#define ZEQ_DESKTOP_RECENT_PRODUCTS_H

#include <QObject>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;

/// The products opened lately, most recent first, as the File menu's
/// numbered submenu with a Clear List entry at its foot.
class RecentProducts : public QObject {
  Q_OBJECT
public:
  /// At most this many are kept.
  static constexpr int Count = 8;

  /// Fills `menu`, which stays the caller's.
  explicit RecentProducts(QMenu* menu, QObject* parent = nullptr);

  const QStringList& Paths() const { return paths_; }
  /// Replaces the list (as read from the settings), the first Count kept.
  void SetPaths(const QStringList& paths);
  /// Puts `path` (absolute) first.
  void Remember(const QString& path);
  void Forget(const QString& path);
  /// The folder of the product opened last; empty without one.
  QString LastFolder() const;

signals:
  /// The user chose `path` in the menu.
  void Chosen(const QString& path);

private:
  void Fill();

  QMenu* menu_;
  QAction* clear_;
  std::vector<QAction*> actions_; // made once: one of them may be the one being triggered
  QStringList paths_;
};

#endif
