// SPDX-License-Identifier: Apache-2.0
// The impact combo's costs, each beside the least work that does the same
// job, on the same data in the same run:
//  - a refresh with n selected components, beside the specified floor (the
//    same host calls, the logic between them written tightly) and the limit
//    (the same job with no host layer);
//  - the first refresh placing N history entries from five stored keys,
//    beside splitting those keys in place and appending the lines;
//  - a later refresh with 1,000 history lines, beside one with 10;
//  - 10,000 windows opened and activated, with the impact tool and without;
//  - MetaObject() once the meta-class exists, beside a plain acquire load,
//    on 1 and 8 threads.
// Repetitions run interleaved; bench/run-benchmarks.sh prints the table.
#include "BenchData.h"
#include "BenchSession.h"
#include "HistorySplit.h"
#include "RatioTable.h"
#include "RefreshFloor.h"
#include "RefreshLimit.h"

#include "HostReset.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int Selections[] = {1, 1000, 100000};
const int Histories[] = {10, 1000};
constexpr int Windows = 10000;

std::string Name(const char* what, const char* side, int n) {
  return std::string(what) + "/" + side + "/" + std::to_string(n);
}

/// Fails the run unless the combo's summary line reads `expected`.
void ExpectSummary(benchmark::State& state, const ZEQAfrComboWrapper* combo,
                   const std::string& expected) {
  if (!combo || combo->GetLines().empty() || !(combo->GetLine(0).text == expected.c_str()))
    state.SkipWithError(("the summary is not " + expected).c_str());
}

std::string ExpectedSummary(int selected) {
  return selected == 1 ? "Engine assembly 7(" + BenchData::ComponentName(0) + ")"
                       : "Ready for selection";
}

// Refresh with n selected components; the history is already placed.

void RefreshModule(benchmark::State& state, int selected) {
  BenchSession session(selected, 3);
  for (auto _ : state)
    session.Copy()->RefreshCombo();
  ExpectSummary(state, session.Combo(), ExpectedSummary(selected));
}

void RefreshFloorRun(benchmark::State& state, int selected) {
  BenchSession session(selected, 3);
  for (auto _ : state)
    RefreshFloor::Run(session.Combo(), session.Root());
  ExpectSummary(state, session.Combo(), ExpectedSummary(selected));
}

void RefreshLimitRun(benchmark::State& state, int selected) {
  RefreshLimit limit(selected);
  for (auto _ : state)
    limit.Run();
  if (!(ZEQUnicodeString(limit.Summary()) == ExpectedSummary(selected).c_str()))
    state.SkipWithError("the limit formed another summary");
}

// First refresh placing N history entries, nothing selected.

void HistoryModule(benchmark::State& state, int entries) {
  BenchSession session(0, entries);
  for (auto _ : state) {
    BenchSession::ResetLoadingStatus();
    session.Copy()->RefreshCombo();
  }
  if (session.Combo()->GetLineCount() != entries + 1)
    state.SkipWithError("the history was not placed");
}

void HistoryBaseline(benchmark::State& state, int entries) {
  BenchSession session(0, entries);
  for (auto _ : state) {
    BenchSession::ResetLoadingStatus(); // as the module's run does
    HistorySplit::Run(*BenchSession::Repository(), *session.Combo());
  }
  if (session.Combo()->GetLineCount() != entries + 1)
    state.SkipWithError("the history was not placed");
}

// A later refresh, nothing selected, with N history lines in the combo.

void LaterRefresh(benchmark::State& state, int entries) {
  BenchSession session(0, entries);
  for (auto _ : state)
    session.Copy()->RefreshCombo();
  if (session.Combo()->GetLineCount() != entries + 1)
    state.SkipWithError("the history lines moved");
}

// Windows opened, each then activated once, in a fresh host.

void OpenAndActivate(benchmark::State& state, bool withModule) {
  for (auto _ : state) {
    state.PauseTiming();
    zeq_test::ResetHost();
    ZEQPLMToolbarImpactAddin* addin = nullptr;
    if (withModule) {
      addin = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
      addin->CreateHeaders();
      ZEQApplicationFrame::Instance().AddStatusBarAccess(addin->CreateStatusBarAccess());
    }
    std::vector<ZEQFrmWindow*> windows;
    windows.reserve(Windows);
    state.ResumeTiming();

    ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
    for (int i = 0; i < Windows; ++i) {
      ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
      windows.push_back(frame.OpenWindow("Document " + std::to_string(i) + ".model", editor));
      editor->Release();
    }
    for (ZEQFrmWindow* window : windows)
      frame.ActivateWindow(window);

    state.PauseTiming();
    if (withModule && frame.GetCopies(windows.back()).size() != 1)
      state.SkipWithError("a window has no copy of the combo header");
    frame.Reset();
    if (addin)
      addin->Release();
    zeq_test::ResetHost();
    state.ResumeTiming();
  }
}

// MetaObject() once created, beside a plain acquire load.

void MetaObjectModule(benchmark::State& state) {
  ZEQPLMToolbarImpactAddin::MetaObject();
  for (auto _ : state)
    benchmark::DoNotOptimize(ZEQPLMToolbarImpactAddin::MetaObject());
}

std::atomic<ZEQMetaClass*> loadedValue{nullptr};

void MetaObjectLoad(benchmark::State& state) {
  if (state.thread_index() == 0)
    loadedValue.store(ZEQPLMToolbarImpactAddin::MetaObject(), std::memory_order_release);
  for (auto _ : state)
    benchmark::DoNotOptimize(loadedValue.load(std::memory_order_acquire));
}

void Register() {
  for (int n : Selections) {
    benchmark::RegisterBenchmark(Name("refresh", "module", n).c_str(), RefreshModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("refresh", "floor", n).c_str(), RefreshFloorRun, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("refresh", "limit", n).c_str(), RefreshLimitRun, n)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int n : Histories) {
    benchmark::RegisterBenchmark(Name("history", "module", n).c_str(), HistoryModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("history", "split", n).c_str(), HistoryBaseline, n)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int n : {10, 1000})
    benchmark::RegisterBenchmark(Name("later", "module", n).c_str(), LaterRefresh, n)
        ->Unit(benchmark::kMicrosecond);
  for (bool with : {true, false})
    benchmark::RegisterBenchmark(Name("windows", with ? "module" : "host", Windows).c_str(),
                                 OpenAndActivate, with)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  for (int threads : {1, 8}) {
    benchmark::RegisterBenchmark(Name("metaobject", "module", threads).c_str(), MetaObjectModule)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Name("metaobject", "load", threads).c_str(), MetaObjectLoad)
        ->Threads(threads)
        ->UseRealTime();
  }
}

std::string Threaded(const std::string& name, int threads) {
  return name + "/real_time/threads:" + std::to_string(threads);
}

} // namespace

int main(int argc, char** argv) {
  Register();
  TimeCollector times;
  if (!RunBenchmarks(argc, argv, times))
    return 1;

  std::vector<RatioLine> lines;
  for (int n : {1000, 100000})
    lines.push_back({"refresh, " + Count(n) + " selected: module / limit",
                     Name("refresh", "module", n), Name("refresh", "limit", n), 2.0});
  lines.push_back({"refresh, 1 selected: module / specified floor", Name("refresh", "module", 1),
                   Name("refresh", "floor", 1), 1.2});
  // Shown for what they tell, without a target of their own.
  for (int n : {1000, 100000})
    lines.push_back({"refresh, " + Count(n) + " selected: module / specified floor",
                     Name("refresh", "module", n), Name("refresh", "floor", n)});
  lines.push_back({"refresh, 1 selected: module / limit", Name("refresh", "module", 1),
                   Name("refresh", "limit", 1)});
  for (int n : Histories)
    lines.push_back({"first refresh, " + Count(n) + " entries (5 keys): module / split",
                     Name("history", "module", n), Name("history", "split", n), 1.3});
  lines.push_back({"later refresh: 1,000 history lines / 10", Name("later", "module", 1000),
                   Name("later", "module", 10), 1.5});
  lines.push_back({"10,000 windows opened and activated: with / without module",
                   Name("windows", "module", Windows) + "/iterations:1",
                   Name("windows", "host", Windows) + "/iterations:1", 2.0});
  for (int threads : {1, 8})
    lines.push_back({"MetaObject, " + std::to_string(threads) + " thread(s): module / acquire load",
                     Threaded(Name("metaobject", "module", threads), threads),
                     Threaded(Name("metaobject", "load", threads), threads), 1.5});
  const int missed = PrintRatioTable(times, lines);
  std::printf("\n%d target(s) missed\n", missed);
  for (const std::string& failure : times.Failures())
    std::printf("FAILED: %s\n", failure.c_str());
  // A failed run is a fault; a missed target is a finding, printed above.
  return times.Failures().empty() ? 0 : 1;
}
