// SPDX-License-Identifier: Apache-2.0
// The impact combo's costs, each beside the least work that does the same
// job, on the same data in the same run:
//  - a refresh with n selected components, beside the specified floor (the
//    same host calls, the logic between them written tightly) and the limit
//    (the same job on the host's own objects, with nothing the host does not
//    do), and the read-only bound that memory bandwidth sets;
//  - the first refresh placing N history entries, beside the refresh's fixed
//    work plus splitting the two stored texts the combo shows (and, for
//    information, all five the history's read takes);
//  - a later refresh with 1,000 history lines, beside one with 10;
//  - one window activation among 1,000 windows with the impact tool, beside
//    one refresh and beside a tight loop of the same member calls;
//  - MetaObject() once the meta-class exists, beside a plain acquire load,
//    on 1 thread and, where 8 cores are free, on 8.
// Repetitions run interleaved; bench/run-benchmarks.sh prints the table.
#include "BenchData.h"
#include "BenchSession.h"
#include "HistorySplit.h"
#include "RatioTable.h"
#include "RefreshFloor.h"
#include "RefreshLimit.h"

#include "FreeCores.h"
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

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int Selections[] = {1, 1000, 100000};
const int Histories[] = {10, 1000};
constexpr int Windows = 1000;
constexpr int MetaObjectThreads = 8;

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
  BenchSession session(selected, 3);
  RefreshLimit limit(session.Components(), session.Contexts());
  for (auto _ : state)
    limit.Run();
  if (!(limit.Summary() == ExpectedSummary(selected).c_str()))
    state.SkipWithError("the limit formed another summary");
  state.counters["bytes"] = static_cast<double>(limit.BytesTouched());
}

// Memory bandwidth of this machine: reading a buffer far larger than any
// cache, a word at a time, as the limit's objects are read.
constexpr std::size_t BandwidthBytes = std::size_t(256) << 20;

void ReadBandwidth(benchmark::State& state) {
  const std::size_t words = BandwidthBytes / sizeof(std::uint64_t);
  std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[words]);
  for (std::size_t i = 0; i < words; ++i)
    buffer[i] = i;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < words; ++i)
      sum += buffer[i];
    benchmark::DoNotOptimize(sum);
  }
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

void HistoryBaseline(benchmark::State& state, int entries, bool allTexts) {
  BenchSession session(0, entries);
  for (auto _ : state) {
    BenchSession::ResetLoadingStatus(); // as the module's run does
    HistorySplit::Run(*BenchSession::Repository(), *session.Combo(), session.Root(), allTexts);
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

// One activation among `Windows` windows, each with its copy of the combo
// header subscribed to the layout's activations: every copy is told, the
// activated window's copy refreshes. Two windows take turns, so that each
// activation changes the current window.

/// The impact tool in a fresh host with `Windows` windows open.
class ManyWindows {
public:
  ManyWindows() : session_(0, 3) {
    ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
    windows_.push_back(frame.FindWindow("W1"));
    for (int i = 1; i < Windows; ++i) {
      ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
      windows_.push_back(frame.OpenWindow("Document " + std::to_string(i) + ".model", editor));
      editor->Release();
    }
    for (ZEQFrmWindow* window : windows_)
      for (ZEQCommandHeader* copy : frame.GetCopies(window))
        copies_.push_back(static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(copy));
    frame.ActivateWindow(windows_.back());
  }
  /// The window whose turn it is.
  ZEQFrmWindow* Next() { return windows_[turn_++ % 2 ? Windows - 1 : Windows / 2]; }
  ZEQPLMToolbarImpactBottomToolbarHeader* CopyOf(ZEQFrmWindow* window) {
    return copies_[static_cast<std::size_t>(window == windows_.back() ? Windows - 1 : Windows / 2)];
  }
  const std::vector<ZEQPLMToolbarImpactBottomToolbarHeader*>& Copies() const { return copies_; }
  bool Complete() const { return copies_.size() == static_cast<std::size_t>(Windows); }

private:
  BenchSession session_;
  std::vector<ZEQFrmWindow*> windows_;
  std::vector<ZEQPLMToolbarImpactBottomToolbarHeader*> copies_;
  unsigned turn_ = 0;
};

void Activation(benchmark::State& state) {
  ManyWindows host;
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  for (auto _ : state)
    frame.ActivateWindow(host.Next());
  if (!host.Complete())
    state.SkipWithError("a window has no copy of the combo header");
}

// The activated window's refresh alone.
void ActivationRefresh(benchmark::State& state) {
  ManyWindows host;
  for (auto _ : state)
    host.CopyOf(host.Next())->RefreshCombo();
  if (!host.Complete())
    state.SkipWithError("a window has no copy of the combo header");
}

// The same deliveries as a tight loop: each copy's activation callback
// called through the member pointer it subscribed, in subscription order,
// with the same arguments and an identifier of its own, a dropped one
// skipped. No host can do less: the module is loaded at run time, so its
// method reaches the host as a value, never as a call the compiler sees.
// The pointer is hidden from the compiler once, below; were it not, the
// loop would call the callback directly, which a host cannot.
void ActivationLoop(benchmark::State& state) {
  ManyWindows host;
  const char* event = ZEQFrmWindow::WINDOW_ACTIVATED();
  struct Delivery {
    ZEQEventSubscriber* subscriber;
    int id;
  };
  std::vector<Delivery> deliveries;
  for (ZEQPLMToolbarImpactBottomToolbarHeader* copy : host.Copies())
    deliveries.push_back({copy, static_cast<int>(deliveries.size()) + 1});
  auto subscribed =
      static_cast<ZEQSubscriberMethod>(&ZEQPLMToolbarImpactBottomToolbarHeader::WindowActivatedCB);
  benchmark::DoNotOptimize(subscribed);
  const ZEQSubscriberMethod method = subscribed; // a value from here on, free to sit in registers
  for (auto _ : state) {
    ZEQFrmWindow* window = host.Next();
    for (const Delivery& delivery : deliveries)
      if (delivery.subscriber)
        (delivery.subscriber->*method)(event, window, nullptr, nullptr, delivery.id);
  }
  if (!host.Complete())
    state.SkipWithError("a window has no copy of the combo header");
}

// MetaObject() once created, beside a plain acquire load. Both run the same
// loop, one function instantiated once: the function pointer is hidden from
// the compiler on every pass, so the call can be neither inlined nor
// hoisted; the disassembly of MetaObjectLoop shows the same instructions for
// both: one indirect call per iteration (the loop unrolled twice, alike).

std::atomic<ZEQMetaClass*> loadedValue{nullptr};

__attribute__((noinline)) ZEQMetaClass* AcquireLoad() {
  return loadedValue.load(std::memory_order_acquire);
}

void MetaObjectLoop(benchmark::State& state, ZEQMetaClass* (*get)()) {
  if (state.thread_index() == 0)
    loadedValue.store(ZEQPLMToolbarImpactAddin::MetaObject(), std::memory_order_release);
  for (auto _ : state) {
    ZEQMetaClass* (*call)() = get;
    benchmark::DoNotOptimize(call);
    benchmark::DoNotOptimize(call());
  }
}

void Register(bool eightThreads) {
  for (int n : Selections) {
    benchmark::RegisterBenchmark(Name("refresh", "module", n).c_str(), RefreshModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("refresh", "floor", n).c_str(), RefreshFloorRun, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("refresh", "limit", n).c_str(), RefreshLimitRun, n)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("memory/read", ReadBandwidth)->Unit(benchmark::kMillisecond);
  for (int n : Histories) {
    benchmark::RegisterBenchmark(Name("history", "module", n).c_str(), HistoryModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("history", "split", n).c_str(), HistoryBaseline, n, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("history", "split-all", n).c_str(), HistoryBaseline, n, true)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int n : {10, 1000})
    benchmark::RegisterBenchmark(Name("later", "module", n).c_str(), LaterRefresh, n)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(Name("activation", "module", Windows).c_str(), Activation)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(Name("activation", "refresh", Windows).c_str(), ActivationRefresh)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(Name("activation", "loop", Windows).c_str(), ActivationLoop)
      ->Unit(benchmark::kMicrosecond);
  for (int threads : {1, MetaObjectThreads}) {
    if (threads > 1 && !eightThreads)
      continue;
    benchmark::RegisterBenchmark(Name("metaobject", "module", threads).c_str(), MetaObjectLoop,
                                 &ZEQPLMToolbarImpactAddin::MetaObject)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Name("metaobject", "load", threads).c_str(), MetaObjectLoop,
                                 &AcquireLoad)
        ->Threads(threads)
        ->UseRealTime();
  }
}

std::string Threaded(const std::string& name, int threads) {
  return name + "/real_time/threads:" + std::to_string(threads);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  // Eight threads measure contention only when each has a core of its own.
  const FreeCores cores = FreeCores::Sample();
  const bool eightThreads = cores.free >= MetaObjectThreads;
  Register(eightThreads);
  TimeCollector times;
  if (!RunBenchmarks(argc, argv, times))
    return 1;

  std::vector<RatioLine> lines;
  for (int n : {1000, 100000})
    lines.push_back({"refresh, " + Count(n) + " selected: module / limit",
                     Name("refresh", "module", n), Name("refresh", "limit", n), 1.5});
  for (int n : Selections)
    lines.push_back({"refresh, " + Count(n) + " selected: module / specified floor",
                     Name("refresh", "module", n), Name("refresh", "floor", n), 1.2});
  // Shown for what it tells, without a target of its own.
  lines.push_back({"refresh, 1 selected: module / limit", Name("refresh", "module", 1),
                   Name("refresh", "limit", 1)});
  for (int n : Histories)
    lines.push_back({"first refresh, " + Count(n) + " entries: module / fixed work + split",
                     Name("history", "module", n), Name("history", "split", n)});
  // The history's read takes all five stored texts, though the combo shows
  // two: the slope is held against splitting all five, the two for
  // information.
  lines.push_back({"first refresh, per entry: module / split slope of all five texts",
                   Name("history", "module", 1000), Name("history", "split-all", 1000), 1.3,
                   Name("history", "module", 10), Name("history", "split-all", 10)});
  lines.push_back({"first refresh, per entry from 10 to 1,000: module / split slope",
                   Name("history", "module", 1000), Name("history", "split", 1000), 0,
                   Name("history", "module", 10), Name("history", "split", 10)});
  lines.push_back({"later refresh: 1,000 history lines / 10", Name("later", "module", 1000),
                   Name("later", "module", 10), 1.5});
  lines.push_back({"activation, " + Count(Windows) + " windows: / (tight loop + refresh)",
                   Name("activation", "module", Windows), Name("activation", "loop", Windows), 1.5,
                   "", "", 0, Name("activation", "refresh", Windows)});
  lines.push_back({"activation, " + Count(Windows) + " windows, per delivery: / tight loop",
                   Name("activation", "module", Windows), Name("activation", "loop", Windows), 1.5,
                   Name("activation", "refresh", Windows), Name("activation", "refresh", Windows)});
  for (int threads : {1, MetaObjectThreads})
    if (threads == 1 || eightThreads)
      lines.push_back(
          {"MetaObject, " + std::to_string(threads) + " thread(s): module / acquire load",
           Threaded(Name("metaobject", "module", threads), threads),
           Threaded(Name("metaobject", "load", threads), threads), 1.5});
  const std::vector<std::string> missed = PrintRatioTable(times, lines);
  if (!eightThreads)
    std::printf("MetaObject, %d threads: skipped, %d of the %d cores this run may use were free\n",
                MetaObjectThreads, cores.free, cores.allowed);

  // For information: the least time reading what a refresh must read takes
  // at this machine's memory bandwidth.
  const double readNs = Median(times.Nanoseconds("memory/read"));
  if (readNs > 0) {
    const double bytesPerNs = static_cast<double>(BandwidthBytes) / readNs;
    std::printf("\nmemory bandwidth read: %.1f GB/s\n", bytesPerNs);
    for (int n : {1000, 100000}) {
      const double bytes = times.Counter(Name("refresh", "limit", n), "bytes");
      const double module = Median(times.Nanoseconds(Name("refresh", "module", n)));
      if (bytes > 0 && module > 0)
        std::printf("refresh, %s selected: %.0f KiB must be read, %.2f us at that rate; module / "
                    "bound %.2f\n",
                    Count(n).c_str(), bytes / 1024, bytes / bytesPerNs / 1e3,
                    module / (bytes / bytesPerNs));
    }
  }
  return Verdict(times, missed);
}
