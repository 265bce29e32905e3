// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_HISTORY_SPLIT_H
#define ZEQ_BENCH_HISTORY_SPLIT_H

class ZEQAfrComboWrapper;
class ZEQIImmExtendedSelection;
class ZEQSysPreferenceRepository;

/// The least a first refresh can do to show a stored history: the refresh's
/// fixed work as the floor does it (status flags, drop-down width, the combo
/// emptied, the selection, catalog texts, the summary line), then only the
/// two stored texts the combo shows (names and types) split where they lie
/// in the repository (one string per piece, sharing the stored units as the
/// host's strings can; no copy of the whole text), one line appended per
/// entry, the last stored first, with its type as icon name, a mime type
/// shown only when its icon exists, and the loading flag written.
///
/// The split uses the host's tokenizer and list, as the module does: they
/// are the cheapest way the host has (a piece takes its reference on the
/// stored units from a batch, and a list lets a run of pieces go with one
/// locked operation), cheaper than cutting each piece with Substring. The
/// mime type is sought in the stored units with the host's search for a
/// literal, which looks at eight units at a time: cheaper than a search of
/// the narrow form.
///
/// With `allTexts`, it splits the five stored texts of the history, as its
/// read takes them, though the combo shows two: for information, how much
/// of the first refresh that read is.
class HistorySplit {
public:
  static void Run(ZEQSysPreferenceRepository& repository, ZEQAfrComboWrapper& combo,
                  ZEQIImmExtendedSelection* selection, bool allTexts = false);
};

#endif
