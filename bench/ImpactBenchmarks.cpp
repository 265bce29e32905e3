// The impact combo's costs beside the work that cannot be avoided:
//  - a refresh with n selected components, beside building and releasing
//    the same two selection lists;
//  - the first refresh placing N history entries, beside splitting the same
//    stored strings on '/' and appending N lines to the combo;
//  - MetaObject() once the meta-class exists, on 1 and 8 threads, beside a
//    read guarded by a mutex.
// Run through bench/run-benchmarks.sh, which prints the ratios.
#include "RatioTable.h"

#include "ComponentSet.h"
#include "HostReset.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQFrmWindow.h"
#include "ZEQIPLMComponent.h"
#include "ZEQListPtrZEQIPLMComponent.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQToken.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

ZEQSysPreferenceRepository* Repository() {
  return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
}

void SetLoadingStatus(int value) {
  Repository()->WritePreference("LoadingStatus", &value, 1);
}

/// The impact tool installed in a fresh host, one window open with its
/// bound copy, `selected` components selected in it and `history` entries
/// stored. Everything goes when it does.
class Bench {
public:
  Bench(int selected, int history) {
    unsetenv("ROQNav_IG_ClearHistory");
    zeq_test::ResetHost();
    std::string names, types;
    for (int i = 0; i < history; ++i) {
      names += (i ? "/Entry" : "Entry") + std::to_string(i);
      types += i ? "/Part" : "Part";
    }
    ZEQUnicodeString n(names.c_str()), t(types.c_str());
    Repository()->WritePreference("MRUName", &n);
    Repository()->WritePreference("MRUNameTYPE", &t);

    addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
    addin_->CreateHeaders();
    ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
    ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
    window_ = ZEQApplicationFrame::Instance().OpenWindow("W1", editor);
    editor->Release();
    copy_ = static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(
        ZEQApplicationFrame::Instance().GetCopies(window_).front());

    std::vector<ZEQFrmPLMComponent*> components;
    for (int i = 0; i < selected; ++i)
      components.push_back(parts_.Add("c" + std::to_string(i), "Part" + std::to_string(i)));
    editor->Select(components, {});
  }

  ~Bench() {
    ZEQApplicationFrame::Instance().Reset();
    addin_->Release();
    zeq_test::ResetHost();
  }

  ZEQPLMToolbarImpactBottomToolbarHeader* Copy() const { return copy_; }
  ZEQFrmSelectionRoot* Root() const { return window_->GetEditor()->GetSelectionRoot(); }
  ZEQAfrComboWrapper* Combo() const {
    return ZEQApplicationFrame::Instance().GetCombo("PLMToolbarImpactHdr");
  }

private:
  zeq_test::ComponentSet parts_;
  ZEQPLMToolbarImpactAddin* addin_ = nullptr;
  ZEQFrmWindow* window_ = nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* copy_ = nullptr;
};

void ReleaseAll(ZEQListPtrZEQIPLMComponent& list) {
  for (int i = 1; i <= list.Size(); ++i)
    if (ZEQIPLMComponent* c = list[i])
      c->Release();
  list.RemoveAll(1);
}

// Refresh with n selected components; the history is already placed.

void RefreshModule(benchmark::State& state, int selected) {
  Bench bench(selected, 3);
  for (auto _ : state)
    bench.Copy()->RefreshCombo();
  state.SetItemsProcessed(state.iterations() * selected);
}

void RefreshBaseline(benchmark::State& state, int selected) {
  Bench bench(selected, 3);
  for (auto _ : state) {
    ZEQListPtrZEQIPLMComponent components(0), contexts(0);
    bench.Root()->GetSelection(components, contexts);
    benchmark::DoNotOptimize(components.Size());
    ReleaseAll(components);
    ReleaseAll(contexts);
  }
}

// First refresh placing N history entries, nothing selected.

void HistoryModule(benchmark::State& state, int entries) {
  Bench bench(0, entries);
  for (auto _ : state) {
    SetLoadingStatus(0);
    bench.Copy()->RefreshCombo();
  }
  if (bench.Combo()->GetLineCount() != entries + 1)
    state.SkipWithError("the history was not placed");
}

void HistoryBaseline(benchmark::State& state, int entries) {
  Bench bench(0, entries);
  const ZEQUnicodeString separator("/");
  for (auto _ : state) {
    SetLoadingStatus(0); // as the module's run does, to compare like with like
    ZEQAfrComboWrapper* combo = bench.Combo();
    combo->ClearLine();
    ZEQUnicodeString stored[2];
    ZEQListValZEQUnicodeString lists[2];
    const char* keys[2] = {"MRUName", "MRUNameTYPE"};
    for (int k = 0; k < 2; ++k) {
      Repository()->ReadPreference(keys[k], &stored[k]);
      ZEQToken token(stored[k], 0);
      for (ZEQUnicodeString piece = token.GetNextToken(separator, nullptr);
           piece.GetLengthInChar() > 0; piece = token.GetNextToken(separator, nullptr))
        lists[k].Append(std::move(piece));
    }
    for (int i = lists[0].Size(); i >= 1; --i)
      combo->SetLine(lists[0][i], ZEQString(lists[1][i].ConvertToChar()), -1,
                     ZEQAfrComboWrapper::ModeInsert, nullptr);
  }
}

// MetaObject() once created, beside a mutex-guarded read.

void MetaObjectModule(benchmark::State& state) {
  ZEQPLMToolbarImpactAddin::MetaObject();
  for (auto _ : state)
    benchmark::DoNotOptimize(ZEQPLMToolbarImpactAddin::MetaObject());
}

std::mutex guardedLock;
ZEQMetaClass* guardedValue = nullptr;

void MetaObjectMutex(benchmark::State& state) {
  if (state.thread_index() == 0) {
    std::lock_guard<std::mutex> lock(guardedLock);
    guardedValue = ZEQPLMToolbarImpactAddin::MetaObject();
  }
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(guardedLock);
    benchmark::DoNotOptimize(guardedValue);
  }
}

const int Selections[] = {1, 1000, 100000};
const int Histories[] = {10, 1000, 100000};

std::string Name(const char* what, const char* side, int n) {
  return std::string(what) + "/" + side + "/" + std::to_string(n);
}

void Register() {
  for (int n : Selections) {
    benchmark::RegisterBenchmark(Name("refresh", "module", n).c_str(), RefreshModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("refresh", "baseline", n).c_str(), RefreshBaseline, n)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int n : Histories) {
    benchmark::RegisterBenchmark(Name("history", "module", n).c_str(), HistoryModule, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("history", "baseline", n).c_str(), HistoryBaseline, n)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int threads : {1, 8}) {
    benchmark::RegisterBenchmark(Name("metaobject", "module", threads).c_str(), MetaObjectModule)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Name("metaobject", "mutex", threads).c_str(), MetaObjectMutex)
        ->Threads(threads)
        ->UseRealTime();
  }
}

std::string RunName(const std::string& name, int threads = 0) {
  std::string full = name + "/real_time";
  return threads ? full + "/threads:" + std::to_string(threads) : name;
}

} // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto ns = [&](const std::string& name) { return collector.Nanoseconds(name); };
  std::vector<RatioLine> lines;
  for (int n : Selections)
    lines.push_back({"refresh, " + std::to_string(n) + " selected: module / baseline",
                     ns(Name("refresh", "module", n)), ns(Name("refresh", "baseline", n)), "<= 3"});
  lines.push_back({"refresh, per component: 100,000 / 1,000 selected",
                   ns(Name("refresh", "module", 100000)) / 100000,
                   ns(Name("refresh", "module", 1000)) / 1000, "<= 1.3"});
  for (int n : Histories)
    lines.push_back({"first refresh, " + std::to_string(n) + " entries: module / baseline",
                     ns(Name("history", "module", n)), ns(Name("history", "baseline", n)), "<= 2"});
  lines.push_back({"first refresh, per entry: 100,000 / 1,000 entries",
                   ns(Name("history", "module", 100000)) / 100000,
                   ns(Name("history", "module", 1000)) / 1000, "~ 1 (linear)"});
  // Per call: a threaded run's real time is per iteration of all threads.
  auto perCall = [&](const char* side, int threads) {
    return ns(RunName(Name("metaobject", side, threads), threads)) * threads;
  };
  for (int threads : {1, 8})
    lines.push_back({"MetaObject, " + std::to_string(threads) + " thread(s): mutex / module",
                     perCall("mutex", threads), perCall("module", threads), ">= 10"});
  lines.push_back({"MetaObject per call: 8 threads / 1 thread", perCall("module", 8),
                   perCall("module", 1), "~ 1 (flat)"});
  PrintRatioTable(lines);
  return 0;
}
