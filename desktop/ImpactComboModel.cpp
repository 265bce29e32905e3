// SPDX-License-Identifier: Apache-2.0
#include "ImpactComboModel.h"

#include "IconLibrary.h"

#include <algorithm>

namespace {
QString Text(const std::u16string& units) {
  return QString(reinterpret_cast<const QChar*>(units.data()),
                 static_cast<qsizetype>(units.size()));
}
} // namespace

ImpactComboModel::ImpactComboModel(IconLibrary& icons, QObject* parent)
    : QAbstractListModel(parent), icons_(icons) {}

void ImpactComboModel::Sync(const std::vector<ComboView::Line>& lines) {
  const std::size_t before = rows_.size();
  const std::size_t after = lines.size();
  std::size_t head = 0;
  while (head < before && head < after && rows_[head] == lines[head])
    ++head;
  std::size_t tail = 0;
  while (tail < before - head && tail < after - head &&
         rows_[before - 1 - tail] == lines[after - 1 - tail])
    ++tail;
  const std::size_t removed = before - head - tail;
  const std::size_t added = after - head - tail;
  if (removed == 0 && added == 0)
    return;
  if (before > 0 && removed == before) {
    beginResetModel();
    rows_.assign(lines.begin(), lines.end());
    endResetModel();
    return;
  }
  // Rows [head, before - tail) become lines [head, after - tail): the
  // common part rewritten in place, the rest removed or inserted at once.
  const std::size_t rewritten = std::min(removed, added);
  for (std::size_t i = head; i < head + rewritten; ++i)
    rows_[i] = lines[i];
  if (rewritten > 0)
    emit dataChanged(index(static_cast<int>(head)), index(static_cast<int>(head + rewritten - 1)));
  const int first = static_cast<int>(head + rewritten);
  if (removed > added) {
    beginRemoveRows(QModelIndex(), first, static_cast<int>(head + removed - 1));
    rows_.erase(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(head + removed));
    endRemoveRows();
  } else if (added > removed) {
    beginInsertRows(QModelIndex(), first, static_cast<int>(head + added - 1));
    rows_.insert(rows_.begin() + first, lines.begin() + first,
                 lines.begin() + static_cast<std::ptrdiff_t>(head + added));
    endInsertRows();
  }
}

int ImpactComboModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ImpactComboModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
    return {};
  const ComboView::Line& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return Text(row.text);
  case Qt::DecorationRole:
    return row.hasIcon ? icons_.Icon(row.iconName) : QIcon();
  case IconNameRole:
    return QString::fromStdString(row.iconName);
  case HasIconRole:
    return row.hasIcon;
  default:
    return {};
  }
}
