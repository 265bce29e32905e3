// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_REFRESH_FLOOR_H
#define ZEQ_BENCH_REFRESH_FLOOR_H

class ZEQAfrComboWrapper;
class ZEQIImmExtendedSelection;

/// The least a combo refresh can do in this host: every host call that the
/// refresh is specified to make, in the same order and with the same
/// arguments (status flags, combo lines, selection, type handle and modeler
/// name, the filter's literal and constant comparisons, message catalog,
/// display names), with the logic between them written as tightly as it can
/// be. The clear-history line is off and the history already placed.
class RefreshFloor {
public:
  static void Run(ZEQAfrComboWrapper* combo, ZEQIImmExtendedSelection* selection);
};

#endif
