// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_IMPACT_COMBO_MODEL_H
#define ZEQ_DESKTOP_IMPACT_COMBO_MODEL_H

#include "ComboView.h"
#include "HistoryEntry.h"

#include <QAbstractListModel>

#include <vector>

class IconLibrary;

/// The lines of a status-bar combo as a model for a QComboBox. It keeps its
/// own copy of the session's lines and follows them with Sync, which changes
/// only the rows that differ, in one step each for the rows removed,
/// inserted and rewritten, so that a long history is placed in bulk and an
/// ordinary refresh touches a row or two.
class ImpactComboModel : public QAbstractListModel {
  Q_OBJECT
public:
  /// The icon name kept with a line (a QString), whether the line was placed
  /// with one (a bool), and its text as the module set it (a QString: the
  /// separator shows and says none).
  enum Role { IconNameRole = Qt::UserRole + 1, HasIconRole, LineTextRole };

  ImpactComboModel(IconLibrary& icons, QObject* parent = nullptr);

  /// Makes the rows the same as `lines`, taking over those it keeps. Each
  /// row is what its line's role says: the clear-history line can be chosen
  /// only while there is a history, a separator never.
  void Sync(std::vector<ComboView::Line> lines);

  /// The stored history may have changed under the same lines: the tooltips
  /// read it again.
  void StoredHistoryMoved() { historyRead_ = false; }

  /// The number of history rows.
  int HistoryCount() const { return historyCount_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  void SyncRows(std::vector<ComboView::Line>&& lines);
  /// The tooltip of a history row: its type and the product it was
  /// recorded in, as the stored history tells them; empty when it moved on
  /// since the combo was placed.
  QString HistoryToolTip(const ComboView::Line& row) const;
  /// What a screen reader says of a line: a history line's name, type and
  /// product, what the clear line does; empty: its text.
  QString SpokenName(const ComboView::Line& row) const;
  /// The stored entry a history line shows; null when the stored history
  /// moved on since the combo was placed.
  const HistoryEntry* EntryOf(const ComboView::Line& row) const;

  IconLibrary& icons_;
  std::vector<ComboView::Line> rows_;
  int historyCount_ = 0;
  // Read for the tooltips when one is first asked for, oldest first.
  mutable std::vector<HistoryEntry> shownHistory_;
  mutable bool historyRead_ = false;
};

#endif
