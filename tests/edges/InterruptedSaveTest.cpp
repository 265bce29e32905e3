// SPDX-License-Identifier: Apache-2.0
// Hosts killed with SIGKILL while they save, again and again: each save of
// the impact command writes one generation of the history across its five
// keys, and the file must always hold one whole generation, never older
// than the last save that returned.
#include "HostProcess.h"
#include "ScratchFolder.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace {
using namespace zeq_edges;

constexpr int Kills = 40;
constexpr unsigned Seed = 20240611;
// Generations sent to each host; far more than it saves before it is killed.
constexpr int Batch = 200;
// The kill comes this long, at most, after the host's first save returned.
constexpr int LongestWaitMicroseconds = 20000;
constexpr int HistoryLimit = 20;

// Generation G selects component cG (name nG, type tG) in context xG (name
// xnG); the impact command then records it and saves.
std::string GenerationLines(int g) {
  const std::string n = std::to_string(g);
  return "component c" + n + " name=n" + n + " type=t" + n + "\ncomponent x" + n + " name=xn" + n +
         "\nselect W c" + n + " in x" + n + "\nimpact\n";
}

std::string Acknowledgement(int g) {
  return "impact: 1 component: n" + std::to_string(g) + " in xn" + std::to_string(g);
}

// The generation number of `text`, which must be `prefix` and a number.
int GenerationOf(const std::string& text, const std::string& prefix) {
  if (!StartsWith(text, prefix) || text.size() == prefix.size())
    return -1;
  for (std::size_t i = prefix.size(); i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9')
      return -1;
  return std::stoi(text.substr(prefix.size()));
}

// The generation whose save `line` acknowledges, or -1.
int AcknowledgedGeneration(const std::string& line) {
  const std::string prefix = "impact: 1 component: n";
  const std::size_t space = line.find(' ', prefix.size());
  if (!StartsWith(line, prefix) || space == std::string::npos)
    return -1;
  const int g = GenerationOf(line.substr(0, space), prefix);
  return g >= 0 && line == Acknowledgement(g) ? g : -1;
}

// Keeps a KEY = "TEXT" line of `prefs show` (the texts here need no unescaping).
void KeepShownText(const std::string& line, std::map<std::string, std::string>& shown) {
  std::size_t equals = line.find(" = \"");
  if (equals != std::string::npos && line.back() == '"')
    shown[line.substr(0, equals)] = line.substr(equals + 4, line.size() - equals - 5);
}

// The texts `prefs show` prints, up to the `combo` sent after it.
bool ReadShownPreferences(LiveHost& host, std::map<std::string, std::string>& shown) {
  std::string line;
  while (host.ReadLine(line)) {
    if (line == "combo: 0 lines")
      return true;
    KeepShownText(line, shown);
  }
  return false;
}

// The UUID each component had when it was first seen: it must keep it, and
// no other component may have it.
class UuidBook {
public:
  bool Agrees(const std::string& id, const std::string& uuid) {
    const auto byId = uuids_.emplace(id, uuid).first;
    const auto byUuid = ids_.emplace(uuid, id).first;
    return byId->second == uuid && byUuid->second == id;
  }

private:
  std::map<std::string, std::string> uuids_;
  std::map<std::string, std::string> ids_;
};

// Checks that the five lists hold the same whole generations, the last
// HistoryLimit up to some G with atLeast <= G <= atMost, each component with
// the UUID it had before. Returns G, or -1 after reporting what is wrong.
int CheckHistory(const std::map<std::string, std::string>& shown, int atLeast, int atMost,
                 UuidBook& uuids) {
  const char* const keys[] = {"MRUName", "MRUNameTYPE", "MRUNameContextName", "MRUNameUUID",
                              "MRUNameContextUUID"};
  std::vector<std::vector<std::string>> lists;
  for (const char* key : keys) {
    auto found = shown.find(key);
    lists.push_back(found == shown.end() ? std::vector<std::string>() : Split(found->second, '/'));
  }
  std::string all;
  for (std::size_t i = 0; i < lists.size(); ++i)
    all +=
        std::string(keys[i]) + " = " + (shown.count(keys[i]) ? shown.at(keys[i]) : "(none)") + "\n";
  const int g = lists[0].empty() ? 0 : GenerationOf(lists[0].back(), "n");
  const std::size_t count = static_cast<std::size_t>(std::min(g, HistoryLimit));
  bool whole = g >= 0;
  for (std::size_t i = 0; whole && i < lists.size(); ++i)
    whole = lists[i].size() == count;
  for (std::size_t k = 0; whole && k < count; ++k) {
    const std::string n = std::to_string(g - static_cast<int>(count) + 1 + static_cast<int>(k));
    whole = lists[0][k] == "n" + n && lists[1][k] == "t" + n && lists[2][k] == "xn" + n;
    whole = whole && uuids.Agrees("c" + n, lists[3][k]) && uuids.Agrees("x" + n, lists[4][k]);
  }
  if (!whole) {
    ADD_FAILURE() << "the history is not one whole generation:\n" << all;
    return -1;
  }
  if (g < atLeast || g > atMost) {
    ADD_FAILURE() << "generation " << g << " is stored, but the last save that returned wrote "
                  << atLeast << " and the last one sent was " << atMost << ":\n"
                  << all;
    return -1;
  }
  return g;
}

TEST(InterruptedSaves, LeaveOneWholeGenerationAndNoneOlderThanTheLastSaveThatReturned) {
  ScratchFolder scratch;
  const std::string settings = scratch / "settings";
  const std::string hotJournal = settings + "/ROQImpactCombo.sqlite3-journal";
  std::mt19937 random(Seed);
  std::uniform_int_distribution<int> wait(0, LongestWaitMicroseconds);
  UuidBook uuids;
  std::set<int> saved; // generations stored after each kill
  int lastReturned = 0;
  int lastSent = 0;
  int interrupted = 0; // kills that left a transaction behind

  for (int kill = 0; kill < Kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    // The shell over a pipe answers each line before it reads the next, so
    // an answer read means the save before it has returned.
    LiveHost host({"-i", "--settings", settings}, scratch.Path());
    ASSERT_TRUE(host.Send("prefs show\ncombo\n"));
    std::map<std::string, std::string> shown;
    ASSERT_TRUE(ReadShownPreferences(host, shown));
    const int stored = CheckHistory(shown, lastReturned, lastSent, uuids);
    ASSERT_GE(stored, 0);
    saved.insert(stored);

    std::string lines = "load\nstart\nwindow open W\n";
    for (int g = stored + 1; g <= stored + Batch; ++g)
      lines += GenerationLines(g);
    ASSERT_TRUE(host.Send(lines));
    lastSent = stored + Batch;
    std::string first;
    ASSERT_TRUE(host.ReadLine(first));
    ASSERT_EQ(first, Acknowledgement(stored + 1));
    lastReturned = stored + 1;

    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    host.Kill(SIGKILL);
    HostResult end = host.Finish();
    EXPECT_EQ(end.status, 128 + SIGKILL);
    EXPECT_EQ(end.err, "");
    interrupted += Exists(hotJournal);
    // What it answered before it died were saves that returned.
    for (const std::string& line : SplitLines(end.out))
      lastReturned = std::max(lastReturned, AcknowledgedGeneration(line));
  }

  // A host that is left to finish reads the last state without a warning,
  // shows it, and saves it on quit.
  HostResult last = RunHost({"--settings", settings, "-"},
                            "prefs show\nload\nstart\nrefresh\ncombo\nquit\n", scratch.Path());
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.err, "");
  std::map<std::string, std::string> shown;
  for (const std::string& line : SplitLines(last.out))
    KeepShownText(line, shown);
  const int lastStored = CheckHistory(shown, lastReturned, lastSent, uuids);
  EXPECT_NE(last.out.find("  1 \"n" + std::to_string(lastStored) + "\" icon=\"t"),
            std::string::npos)
      << last.out;
  // Every kill came after a save had returned, so the history grew.
  EXPECT_GE(lastStored, Kills);
  std::cout << Kills << " kills; " << interrupted << " of them left a transaction to roll back; "
            << saved.size() << " different generations found; the last one is " << lastStored
            << '\n';
}

} // namespace
