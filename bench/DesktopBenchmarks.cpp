// SPDX-License-Identifier: Apache-2.0
// The impact combo as the desktop shows it: the first refresh placing N
// history lines, seen in the status bar's QComboBox (the module's refresh,
// the frame telling the window, the window placing the lines), beside
// filling the same combo box directly with the same items, in one step.
// Each run starts from an empty combo box. The module's own refresh is also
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

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QIcon>

#include <benchmark/benchmark.h>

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
    const std::u16string_view units = line.text.View();
    items.push_back({QString(reinterpret_cast<const QChar*>(units.data()),
                             static_cast<qsizetype>(units.size())),
                     line.hasIcon ? bench.Icons().Icon(line.iconName) : QIcon()});
  }
  const int selected = lines->GetSelect();
  QComboBox* combo = bench.Window().Combo();
  bench.Window().SyncCombo();
  const int width = combo->view()->minimumWidth();
  bench.Empty();
  QAbstractItemModel* own = combo->model();
  FilledModel model;
  combo->setModel(&model);
  for (auto _ : state) {
    state.PauseTiming();
    model.Clear();
    state.ResumeTiming();
    model.Fill(items);
    combo->setCurrentIndex(selected);
    combo->view()->setMinimumWidth(width);
  }
  Check(state, combo, history + 1);
  combo->setModel(own);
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
    lines.push_back(
        {"refresh seen in the QComboBox, " + Count(n) + " history lines: widget / filled directly",
         Name("widget", n), Name("direct", n), 2.0});
  // How much of that is the front end's: the same refresh with no window told.
  for (int n : Histories)
    lines.push_back({"the same, " + Count(n) + " lines: widget / module's refresh alone",
                     Name("widget", n), Name("frame", n), 1.2});
  // The window's own part beside the floor: no target, it tells which side
  // a missed target lies on.
  for (int n : Histories)
    lines.push_back({"the window placing " + Count(n) + " lines alone / filled directly",
                     Name("window", n), Name("direct", n), 0});
  const int missed = PrintRatioTable(times, lines);
  // Linear: the cost per line stays the same from 1,000 to 100,000 lines.
  const std::vector<double> small = times.Nanoseconds(Name("widget", 1000));
  const std::vector<double> large = times.Nanoseconds(Name("widget", 100000));
  if (!small.empty() && !large.empty())
    std::printf("\nper history line in the widget: %.0f ns at 1,000 lines, %.0f ns at 100,000\n",
                small.front() / 1000, large.front() / 100000);
  std::printf("\n%d target(s) missed\n", missed);
  for (const std::string& failure : times.Failures())
    std::printf("FAILED: %s\n", failure.c_str());
  // A failed run is a fault; a missed target is a finding, printed above.
  return times.Failures().empty() ? 0 : 1;
}
