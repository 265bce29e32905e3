// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_HISTORY_SPLIT_H
#define ZEQ_BENCH_HISTORY_SPLIT_H

class ZEQAfrComboWrapper;
class ZEQSysPreferenceRepository;

/// The least a first refresh can do to show a stored history: the combo
/// emptied and given its summary line, each of the five stored texts split
/// where it lies in the repository (one string per piece, sharing the stored
/// units as the host's strings can; no copy of the whole text), and one line appended per entry,
/// the last stored first, with its type as icon name, a mime type shown only when its icon exists.
class HistorySplit {
public:
  static void Run(ZEQSysPreferenceRepository& repository, ZEQAfrComboWrapper& combo);
};

#endif
