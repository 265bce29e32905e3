// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_IMPACT_COMBO_MODEL_H
#define ZEQ_DESKTOP_IMPACT_COMBO_MODEL_H

#include "ComboView.h"

#include <QAbstractListModel>

#include <functional>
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

  /// Makes the rows the same as `lines`, taking over those it keeps. With `clearLine`, row 0 clears
  /// the history (and can be chosen only while there is one) and row 1 is a separator, which cannot
  /// be chosen; the summary follows, then the history, most recent first.
  void Sync(std::vector<ComboView::Line> lines, bool clearLine);

  /// The row of the summary line.
  int SummaryRow() const { return clearLine_ ? 2 : 0; }
  /// The number of history rows.
  int HistoryCount() const;

  /// The tooltip of history row `row` (a row after the summary), when the
  /// stored history tells more than its name.
  std::function<QString(int row)> historyToolTip;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  void SyncRows(std::vector<ComboView::Line>&& lines);

  IconLibrary& icons_;
  std::vector<ComboView::Line> rows_;
  bool clearLine_ = false;
};

#endif
