// SPDX-License-Identifier: Apache-2.0
#include "ImpactComboModel.h"

#include "DesktopTexts.h"
#include "HostSession.h"
#include "IconLibrary.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// A non-null Latin-1 pointer means the text is stored one byte a character; otherwise the UTF-16
// units are read. The size is passed in both branches, so nothing depends on a terminating zero.
QString Text(const ZEQUnicodeString& text) {
  const ZEQUnicodeView units = text.View();
  if (const unsigned char* bytes = units.Latin1Units())
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes),
                               static_cast<qsizetype>(units.size()));
  return QString(reinterpret_cast<const QChar*>(units.Utf16Units()),
                 static_cast<qsizetype>(units.size()));
}
} // namespace

ImpactComboModel::ImpactComboModel(IconLibrary& icons, QObject* parent)
    : QAbstractListModel(parent), icons_(icons) {}

void ImpactComboModel::Sync(std::vector<ComboView::Line> lines) {
  historyRead_ = false;
  // Kept from before the update, because the clear line itself may compare equal in SyncRows and
  // would then get no signal, although its flags depend on the count.
  const bool hadHistory = historyCount_ > 0;
  int count = 0;
  for (const ComboView::Line& line : lines)
    count += line.role == ComboView::Role::History;
  // Set before SyncRows, whose signals can make a view ask for flags at once, and counted before
  // the lines are moved away.
  historyCount_ = count;
  SyncRows(std::move(lines));
  // The clear line is enabled with a history to clear.
  if (!rows_.empty() && rows_.front().role == ComboView::Role::ClearLine &&
      hadHistory != (historyCount_ > 0))
    emit dataChanged(index(0), index(0));
}

// The returned pointer points into shownHistory_, so it holds only until the history is read
// again. The read is put off until a tooltip or spoken name needs it.
const HistoryEntry* ImpactComboModel::EntryOf(const ComboView::Line& row) const {
  if (!historyRead_) {
    historyRead_ = true;
    shownHistory_ = HostSession::StoredHistory();
  }
  // Counts back from the newest entry, while shownHistory_ runs oldest first: with 5 entries,
  // history 1 gives index 5 - 1 - 1 = 3.
  const int newest = row.history;
  if (newest < 0 || newest >= static_cast<int>(shownHistory_.size()))
    return nullptr;
  const HistoryEntry& entry =
      shownHistory_[shownHistory_.size() - 1 - static_cast<std::size_t>(newest)];
  // The stored history may have moved on since the combo was placed.
  return entry.name == row.text ? &entry : nullptr;
}

QString ImpactComboModel::HistoryToolTip(const ComboView::Line& row) const {
  const HistoryEntry* entry = EntryOf(row);
  if (!entry)
    return {};
  QString tip = Text(entry->name);
  // "-" stands for a field that was empty.
  if (const QString type = Text(entry->type); type != "-")
    tip += '\n' + DesktopTexts::Text("Combo.TipType", "Type: /p1", {type});
  if (const QString product = Text(entry->contextName); product != "-")
    tip += '\n' + DesktopTexts::Text("Combo.TipProduct", "Recorded in: /p1", {product});
  return tip;
}

QString ImpactComboModel::SpokenName(const ComboView::Line& row) const {
  // What a sighted user reads from the line, its icon and its tooltip.
  if (row.role == ComboView::Role::ClearLine)
    return DesktopTexts::Text("Combo.ReadClear", "Clear the impact history");
  if (row.role != ComboView::Role::History)
    return {};
  const HistoryEntry* entry = EntryOf(row);
  QString name = Text(row.text);
  // With no matching entry, the icon name kept in the row stands in for the type, and the product
  // is left out.
  const QString type = entry ? Text(entry->type) : QString::fromStdString(row.IconName());
  if (!type.isEmpty() && type != "-")
    name += ", " + type;
  if (const QString product = entry ? Text(entry->contextName) : QString();
      !product.isEmpty() && product != "-")
    name += ", " + DesktopTexts::Text("Combo.ReadProduct", "recorded in /p1", {product});
  return name;
}

// Trims the rows both lists share at the start and at the end, then changes only the middle. From
// A B C to A X B C, head is 1 and tail 2, so removed is 0, added is 1, and one row is inserted at
// 1.
void ImpactComboModel::SyncRows(std::vector<ComboView::Line>&& lines) {
  const std::size_t before = rows_.size();
  const std::size_t after = lines.size();
  std::size_t head = 0;
  while (head < before && head < after && rows_[head] == lines[head])
    ++head;
  std::size_t tail = 0;
  // The bounds keep a row from counting in both head and tail. From A to A A, head is 1 and tail
  // must stay 0, or the unsigned subtraction for removed would wrap.
  while (tail < before - head && tail < after - head &&
         rows_[before - 1 - tail] == lines[after - 1 - tail])
    ++tail;
  const std::size_t removed = before - head - tail;
  const std::size_t added = after - head - tail;
  if (removed == 0 && added == 0)
    return;
  // Here added is above zero, so after - 1 cannot wrap.
  if (before == 0) {
    // The first lines: taken over whole.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(after - 1));
    rows_ = std::move(lines);
    endInsertRows();
    return;
  }
  // No old row survives, which includes an empty new list, so one reset replaces separate signals.
  if (removed == before) {
    beginResetModel();
    rows_ = std::move(lines);
    endResetModel();
    return;
  }
  // Rows [head, before - tail) become lines [head, after - tail): the
  // common part rewritten in place, the rest removed or inserted at once.
  const std::size_t rewritten = std::min(removed, added);
  for (std::size_t i = head; i < head + rewritten; ++i)
    rows_[i] = std::move(lines[i]);
  if (rewritten > 0)
    emit dataChanged(index(static_cast<int>(head)), index(static_cast<int>(head + rewritten - 1)));
  const int first = static_cast<int>(head + rewritten);
  if (removed > added) {
    // The last row is inclusive. With head 2, removed 3 and added 1, row 2 is rewritten and rows 3
    // to 4 go.
    beginRemoveRows(QModelIndex(), first, static_cast<int>(head + removed - 1));
    rows_.erase(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(head + removed));
    endRemoveRows();
  } else if (added > removed) {
    beginInsertRows(QModelIndex(), first, static_cast<int>(head + added - 1));
    // The index first fits both lists, since the rows before it already match; the lines moved
    // from above lie before it and are not read again.
    rows_.insert(
        rows_.begin() + first, std::make_move_iterator(lines.begin() + first),
        std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(head + added)));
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
  const bool separator = row.role == ComboView::Role::Separator;
  switch (role) {
  case Qt::DisplayRole:
    return separator ? QString() : Text(row.text);
  case LineTextRole:
    return Text(row.text);
  case Qt::AccessibleTextRole: {
    const QString spoken = SpokenName(row);
    // An invalid value, not an empty string, marks a line with no spoken name of its own.
    return spoken.isEmpty() ? QVariant() : spoken;
  }
  case Qt::ToolTipRole:
    if (separator)
      return {};
    if (row.role == ComboView::Role::History) {
      const QString tip = HistoryToolTip(row);
      // A history row whose entry no longer matches falls through to its plain text.
      if (!tip.isEmpty())
        return tip;
    }
    return Text(row.text);
  case Qt::AccessibleDescriptionRole:
    // What QComboBox's own separators carry: drawn as a line, not a row.
    return separator ? QStringLiteral("separator") : QVariant();
  case Qt::DecorationRole:
    return row.HasIcon() ? icons_.Icon(row.icon) : QIcon();
  case IconNameRole:
    return QString::fromStdString(row.IconName());
  case HasIconRole:
    return row.HasIcon();
  default:
    return {};
  }
}

Qt::ItemFlags ImpactComboModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
    return Qt::NoItemFlags;
  const ComboView::Role role = rows_[static_cast<std::size_t>(index.row())].role;
  // This reads historyCount_, so a change between zero and nonzero has to be signalled for row 0,
  // as Sync does.
  if (role == ComboView::Role::Separator ||
      (role == ComboView::Role::ClearLine && historyCount_ == 0))
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
