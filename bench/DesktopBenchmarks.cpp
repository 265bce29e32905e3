// SPDX-License-Identifier: Apache-2.0
// The impact combo as the desktop shows it: the first refresh placing N
// history lines, seen in the status bar's QComboBox (the module's refresh,
// the frame telling the window, the window placing the lines), beside
// filling the same combo box directly with the same items, in one step.
// Each run starts from an empty combo box. The whole refresh is also set
// beside a Qt floor that starts, as the refresh does, from the stored texts:
// the shown two split with Qt's own strings and put in the combo box in one
// step. The module's own refresh is also
// timed alone, and so is the window placing the lines after an untimed
// refresh, to tell the front end's share. bench/run-benchmarks.sh prints
// the table.
#include "BenchSession.h"
#include "RatioTable.h"

#include "HostSession.h"
#include "IconLibrary.h"
#include "ImpactComboModel.h"
#include "MainWindow.h"
#include "StreamOutput.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQPreferenceStorage.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAnyStringView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int Histories[] = {1, 1000, 100000};

std::string Name(const char* side, int n) {
  return std::string("desktop/") + side + "/" + std::to_string(n);
}

/// The impact tool in a host whose frame is shown by a main window.
class DesktopBench {
public:
  explicit DesktopBench(int history)
      : tool_(0, history), session_(HostSession::Options{}, output_),
        icons_(QStringLiteral(ZEQ_BENCH_ICONS)), window_(session_, icons_, QString()) {
    session_.SetObserver(&window_);
  }

  ZEQPLMToolbarImpactBottomToolbarHeader* Copy() const { return tool_.Copy(); }
  ZEQAfrComboWrapper* Lines() const { return tool_.Combo(); }
  MainWindow& Window() { return window_; }
  IconLibrary& Icons() { return icons_; }
  /// An empty frame combo and an empty combo box.
  void Empty() {
    tool_.Combo()->ClearLine();
    window_.SyncCombo();
  }

private:
  BenchSession tool_;
  std::ostringstream out_;
  StreamOutput output_{out_, out_};
  HostSession session_;
  IconLibrary icons_;
  MainWindow window_;
};

void Check(benchmark::State& state, QComboBox* combo, int lines) {
  if (combo->count() != lines || combo->currentIndex() != 0)
    state.SkipWithError("the combo box does not show the history");
}

void SeenInWidget(benchmark::State& state, int history) {
  DesktopBench bench(history);
  for (auto _ : state) {
    state.PauseTiming();
    bench.Empty();
    BenchSession::ResetLoadingStatus();
    state.ResumeTiming();
    bench.Copy()->RefreshCombo();
    bench.Window().SyncCombo();
  }
  Check(state, bench.Window().Combo(), history + 1);
}

// The window's share alone: the refresh done untimed, then the window
// placing its lines, beside the same floor.
void WindowOnly(benchmark::State& state, int history) {
  DesktopBench bench(history);
  for (auto _ : state) {
    state.PauseTiming();
    bench.Empty();
    BenchSession::ResetLoadingStatus();
    bench.Copy()->RefreshCombo();
    state.ResumeTiming();
    bench.Window().SyncCombo();
  }
  Check(state, bench.Window().Combo(), history + 1);
}

// The module's refresh alone, with no window told: what the front end's
// share of the first line is measured against.
void FrameOnly(benchmark::State& state, int history) {
  DesktopBench bench(history);
  ZEQApplicationFrame::Instance().SetObserver(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    bench.Lines()->ClearLine();
    BenchSession::ResetLoadingStatus();
    state.ResumeTiming();
    bench.Copy()->RefreshCombo();
  }
  if (bench.Lines()->GetLineCount() != history + 1)
    state.SkipWithError("the history was not placed");
}

/// The least a list model must do to show given items: hold a copy of the
/// texts and icons (shared, as Qt's strings and icons are) and announce them
/// all in one insertion.
class FilledModel : public QAbstractListModel {
public:
  struct Item {
    QString text;
    QIcon icon;
  };

  void Fill(const std::vector<Item>& items) {
    beginInsertRows(QModelIndex(), 0, static_cast<int>(items.size()) - 1);
    items_ = items;
    endInsertRows();
  }
  void Clear() {
    beginResetModel();
    items_.clear();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size()))
      return {};
    const Item& item = items_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return item.text;
    if (role == Qt::DecorationRole)
      return item.icon;
    return {};
  }

private:
  std::vector<Item> items_;
};

/// The window's combo box as the window sets it up for the lines of a
/// refresh (its drop-down width), showing a FilledModel in place of its own
/// model while this lives. Made once the refresh has shown its lines.
class FloorCombo {
public:
  explicit FloorCombo(DesktopBench& bench) : combo_(bench.Window().Combo()) {
    bench.Window().SyncCombo();
    width_ = combo_->view()->minimumWidth();
    bench.Empty();
    own_ = combo_->model();
    combo_->setModel(&model_);
  }
  ~FloorCombo() { combo_->setModel(own_); }
  FloorCombo(const FloorCombo&) = delete;
  FloorCombo& operator=(const FloorCombo&) = delete;

  void Clear() { model_.Clear(); }
  void Show(const std::vector<FilledModel::Item>& items, int selected) {
    model_.Fill(items);
    combo_->setCurrentIndex(selected);
    combo_->view()->setMinimumWidth(width_);
  }
  QComboBox* Combo() const { return combo_; }

private:
  QComboBox* combo_;
  int width_ = 0;
  QAbstractItemModel* own_ = nullptr;
  FilledModel model_;
};

// The floor: the window's own combo box, set up as the window sets it up,
// given the items the refresh shows (texts, icons, the selected line and
// the drop-down width) ready made, in the form Qt shows them.
void FilledDirectly(benchmark::State& state, int history) {
  DesktopBench bench(history);
  BenchSession::ResetLoadingStatus();
  bench.Copy()->RefreshCombo();
  const ZEQAfrComboWrapper* lines = bench.Lines();
  std::vector<FilledModel::Item> items;
  for (const ZEQAfrComboWrapper::Line& line : lines->GetLines()) {
    const ZEQUnicodeView units = line.text.View();
    items.push_back({units.IsLatin1()
                         ? QString::fromLatin1(reinterpret_cast<const char*>(units.Latin1Units()),
                                               static_cast<qsizetype>(units.size()))
                         : QString(reinterpret_cast<const QChar*>(units.Utf16Units()),
                                   static_cast<qsizetype>(units.size())),
                     line.HasIcon() ? bench.Icons().Icon(line.IconName()) : QIcon()});
  }
  const int selected = lines->GetSelect();
  FloorCombo combo(bench);
  for (auto _ : state) {
    state.PauseTiming();
    combo.Clear();
    state.ResumeTiming();
    combo.Show(items, selected);
  }
  Check(state, combo.Combo(), history + 1);
}

/// The pieces of a stored text between its '/' separators, empty ones
/// left out, viewing the stored units in the form they are held.
std::vector<QAnyStringView> Split(const ZEQPreferenceValue* value) {
  std::vector<QAnyStringView> pieces;
  if (!value || value->kind != ZEQPreferenceValue::Text)
    return pieces;
  const ZEQUnicodeView units = value->text.View();
  const auto size = static_cast<qsizetype>(units.size());
  if (units.IsLatin1()) {
    for (QLatin1StringView piece :
         QLatin1StringView(reinterpret_cast<const char*>(units.Latin1Units()), size)
             .tokenize(u'/', Qt::SkipEmptyParts))
      pieces.push_back(piece);
    return pieces;
  }
  for (QStringView piece : QStringView(units.Utf16Units(), size).tokenize(u'/', Qt::SkipEmptyParts))
    pieces.push_back(piece);
  return pieces;
}

/// Whether a type's entries are shown, and with which icon.
struct TypeShown {
  QAnyStringView type;
  bool shown;
  QIcon icon;
};

// The Qt floor of the whole refresh: from the two stored texts the combo
// shows, the least a Qt program does to show them: split them, make one
// item per entry (the last stored first, its type's icon, a mime type shown
// only when the host knows its icon) below the summary line, and fill the window's
// combo box with them in one step.
void QtFloor(benchmark::State& state, int history) {
  DesktopBench bench(history);
  ZEQSysPreferenceRepository* repository = BenchSession::Repository();
  const ZEQPreferenceValue* names = repository->Find("MRUName");
  const ZEQPreferenceValue* types = repository->Find("MRUNameTYPE");
  BenchSession::ResetLoadingStatus();
  bench.Copy()->RefreshCombo();
  FloorCombo combo(bench);
  const QString mimeType = QStringLiteral("MimeType:");
  for (auto _ : state) {
    state.PauseTiming();
    combo.Clear();
    state.ResumeTiming();
    const std::vector<QAnyStringView> nameList = Split(names);
    const std::vector<QAnyStringView> typeList = Split(types);
    std::vector<FilledModel::Item> items;
    items.reserve(nameList.size() + 1);
    items.push_back({QStringLiteral("Ready for selection"), QIcon()});
    // A history names a few types: each is looked into once, and its
    // lines find it again among them by their view of the stored text.
    std::vector<TypeShown> types;
    for (std::size_t i = nameList.size(); i-- > 0;) {
      QIcon icon;
      if (i < typeList.size()) {
        const QAnyStringView view = typeList[i];
        auto type = std::find_if(types.begin(), types.end(),
                                 [view](const TypeShown& t) { return t.type == view; });
        if (type == types.end()) {
          const QString text = view.toString();
          const std::string name = text.toStdString();
          // Which mime types are shown is the host's to say, as for the module.
          const bool shown = !text.contains(mimeType) || ZEQGetStaticIcon(name.c_str(), 16, 1.0);
          type =
              types.insert(types.end(), {view, shown, shown ? bench.Icons().Icon(name) : QIcon()});
        }
        if (!type->shown)
          continue;
        icon = type->icon;
      }
      items.push_back({nameList[i].toString(), icon});
    }
    combo.Show(items, 0);
  }
  Check(state, combo.Combo(), history + 1);
}

} // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  for (int n : Histories) {
    benchmark::RegisterBenchmark(Name("widget", n).c_str(), SeenInWidget, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("direct", n).c_str(), FilledDirectly, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("qtfloor", n).c_str(), QtFloor, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("frame", n).c_str(), FrameOnly, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("window", n).c_str(), WindowOnly, n)
        ->Unit(benchmark::kMicrosecond);
  }
  TimeCollector times;
  if (!RunBenchmarks(argc, argv, times))
    return 1;

  std::vector<RatioLine> lines;
  for (int n : Histories)
    lines.push_back({"refresh seen in the QComboBox, " + Count(n) +
                         " history lines: widget / Qt floor from the stored texts",
                     Name("widget", n), Name("qtfloor", n), 2.0});
  // Shown for what it tells: the floor here starts from ready-made items.
  for (int n : Histories)
    lines.push_back(
        {"refresh seen in the QComboBox, " + Count(n) + " history lines: widget / filled directly",
         Name("widget", n), Name("direct", n)});
  // How much of that is the front end's: the same refresh with no window told.
  for (int n : Histories)
    lines.push_back({"the same, " + Count(n) + " lines: widget / module's refresh alone",
                     Name("widget", n), Name("frame", n)});
  // The window's own part beside the floor.
  for (int n : Histories)
    lines.push_back({"the window placing " + Count(n) + " lines alone / filled directly",
                     Name("window", n), Name("direct", n), 2.0});
  const std::vector<std::string> missed = PrintRatioTable(times, lines);
  // Linear: the cost per line stays the same from 1,000 to 100,000 lines.
  const std::vector<double> small = times.Nanoseconds(Name("widget", 1000));
  const std::vector<double> large = times.Nanoseconds(Name("widget", 100000));
  if (!small.empty() && !large.empty())
    std::printf("\nper history line in the widget: %.0f ns at 1,000 lines, %.0f ns at 100,000\n",
                small.front() / 1000, large.front() / 100000);
  return Verdict(times, missed);
}
