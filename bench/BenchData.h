// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_BENCH_DATA_H
#define ZEQ_BENCH_BENCH_DATA_H

#include <string>
#include <vector>

class ZEQSysPreferenceRepository;

/// Data of realistic shape for the benchmarks: display names and modeler
/// names of the lengths a PLM session shows, a mix of accepted and rejected
/// types, and histories in the five keys as the impact command writes them.
class BenchData {
public:
  /// The display name of component `i`, 12 to 20 characters.
  static std::string ComponentName(int i);
  /// The modeler name of component `i`: accepted types of 8 to 18
  /// characters, some of them near misses of the filter's patterns.
  static const char* AcceptedType(int i);
  /// A type that the filter rejects, found only after every earlier test.
  static const char* RejectedType() { return "ROQDECPlanItem"; }
  /// The type of history entry `i`: mostly modeler names, every tenth a
  /// mime type whose icon is known.
  static std::string HistoryType(int i);
  /// The icon names the host knows for the history types.
  static std::vector<std::string> KnownIcons();

  /// The five stored texts of an `entries`-long history, keyed as the
  /// impact command writes them.
  struct History {
    std::string names, types, uuids, contextNames, contextUuids;
  };
  static History MakeHistory(int entries);
  /// Writes an `entries`-long history into `repository`; false when a write
  /// was refused.
  static bool WriteHistory(ZEQSysPreferenceRepository& repository, int entries);
};

#endif
