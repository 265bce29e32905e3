#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the benchmarks (developer build, build/default), runs them (five
# repetitions, interleaved, unless the arguments say otherwise) and prints
# each ratio of the module's time to its baseline's with its spread and
# whether its target is met; then times whole zeq-host sessions with and
# without the module, interleaved, beside an empty program on the same
# libraries, and both programs' starts beside their floors. Exits non-zero
# when a benchmark or a session fails or a target is missed, naming the
# rows missed last.
#   bench/run-benchmarks.sh [extra Google Benchmark arguments]
# Ratios come from one run on this machine: compare them, not the times.
# On a shared machine, ZEQ_BENCH_CPUS (a taskset core list such as "4-11")
# pins every benchmark and program to those cores; give it eight or more
# for the eight-thread row.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target impact_benchmarks >/dev/null
pin=()
if [ -n "${ZEQ_BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$ZEQ_BENCH_CPUS")
fi
status=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/missed"
# Runs a benchmark program, shows what it printed and keeps the rows it
# says it missed ("MISSED: row"); a program that fails for another reason
# fails the script too.
step() {
  local code=0
  "$@" >"$work/step" 2>&1 || code=$?
  cat "$work/step"
  grep '^MISSED: ' "$work/step" | sed 's/^MISSED: //' >>"$work/missed" || true
  if [ "$code" -ne 0 ] && ! grep -q '^MISSED: ' "$work/step"; then
    status=1
  fi
  return 0
}
step "${pin[@]}" build/default/bin/impact_benchmarks --benchmark_min_time=0.2 "$@"

# A history save through the SQLite storage beside raw upserts, on disk and
# in memory; a session on a large history that changes nothing, saved at
# its quit beside not saved.
echo
cmake --build --preset default -j "$(nproc)" --target save_benchmarks >/dev/null
step "${pin[@]}" build/default/bin/save_benchmarks --benchmark_min_time=0.3 "$@"

# The settings server, on a private server of its own.
echo
bench/run-server-benchmarks.sh "$@" || status=$?

# The combo as zeq-desktop shows it (offscreen: no display is needed), where
# the build has the desktop program.
echo
if grep -qiE '^ZEQ_BUILD_DESKTOP:BOOL=(OFF|0|NO|FALSE|N|IGNORE)$' build/default/CMakeCache.txt; then
  echo "desktop combo: not measured, this build has no desktop program (ZEQ_BUILD_DESKTOP=OFF)"
else
  cmake --build --preset default -j "$(nproc)" --target desktop_benchmarks >/dev/null
  step env QT_QPA_PLATFORM=offscreen "${pin[@]}" build/default/bin/desktop_benchmarks \
    --benchmark_min_time=0.2 "$@"
fi

# Whole session: a journal whose host has a 1,000-entry history in the five
# keys the impact command writes, replayed with the module loaded and
# started, beside the same journal without it (and without the commands that
# need it), beside an empty program linked to the host's libraries. The
# three run in turn, so that a change of machine load reaches all of them.
host=build/default/bin/zeq-host
floor=build/default/bin/empty_host
if ! cmake --build --preset default -j "$(nproc)" --target zeq-host empty_host >/dev/null ||
   [ ! -x "$host" ] || [ ! -x "$floor" ]; then
  echo "whole session: zeq-host could not be built" >&2
  exit 1
fi
awk 'BEGIN {
  for (i = 0; i < 1000; i++) {
    sep = i ? "/" : ""
    names = names sep "Bracket " (10000 + i) " rev B"
    types = types sep (i % 10 == 9 ? "MimeType:application\342\210\225pdf" : (i % 2 ? "MechanicalPart" : "AssemblyInstance"))
    uuids = uuids sep sprintf("%08x-0000-4000-a000-%012d", i * 2654435761 % 4294967296, i)
    cnames = cnames sep "Engine assembly " (i % 50)
    cuuids = cuuids sep sprintf("%08x-0000-4000-b000-%012d", (i % 50) * 40503, i % 50)
  }
  printf "prefs set MRUName \"%s\"\nprefs set MRUNameTYPE \"%s\"\n", names, types
  printf "prefs set MRUNameUUID \"%s\"\nprefs set MRUNameContextName \"%s\"\n", uuids, cnames
  printf "prefs set MRUNameContextUUID \"%s\"\n", cuuids
}' >"$work/history"
session() { # $1: 1 with the module
  cat "$work/history"
  [ "$1" = 1 ] && printf 'load\nstart\n'
  printf 'component bolt name="Bolt M8x20" type=Fastener\n'
  printf 'component engine name="Engine block" type=AssemblyInstance\n'
  printf 'window open A.doc\nselect A.doc bolt in engine\n'
  printf 'window open B.doc\nselect B.doc bolt engine\n'
  [ "$1" = 1 ] && printf 'refresh\ncombo\n'
  printf 'window close B.doc\nquit\n'
}
session 1 >"$work/with.journal"
session 0 >"$work/without.journal"
runs=30
: >"$work/times"
run_once() { # $1: label, then the command; appends "label nanoseconds"
  local label=$1 start end
  shift
  start=$(date +%s%N)
  if ! "${pin[@]}" "$@" >"$work/out" 2>"$work/err"; then
    echo "whole session ($label) failed:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$label $((end - start))" >>"$work/times"
}
for _ in $(seq "$runs"); do
  run_once with "$host" --memory "$work/with.journal"
  run_once without "$host" --memory "$work/without.journal"
  run_once floor "$floor"
done
awk -v runs="$runs" '
function median(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ k = ++count[$1]; t[$1, k] = $2 }
END {
  for (i = 1; i <= runs; i++) { w[i] = t["with", i]; o[i] = t["without", i]; f[i] = t["floor", i]; r[i] = w[i] / o[i] }
  lo = r[1]; hi = r[1]
  for (i = 1; i <= runs; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
  mw = median(w, runs); mo = median(o, runs); mf = median(f, runs)
  printf "\nwhole session, 1,000 history entries (5 keys), %d interleaved runs, medians:\n", runs
  printf "  with the module %8.2f ms   without %8.2f ms   empty program (floor) %8.2f ms\n", mw / 1e6, mo / 1e6, mf / 1e6
  printf "  with / without %.2f (spread %.2f..%.2f); the module adds %.2f ms, the host beyond the floor %.2f ms\n", median(r, runs), lo, hi, (mw - mo) / 1e6, (mo - mf) / 1e6
}' "$work/times"

# Start to exit: each program beside its floor, run in turn 30 times; the
# ratio of the medians, with the lowest and highest of the three blocks of
# ten runs as its spread. The programs run on a settings folder of their own
# with the history watched as by default, as a user starts them.
compare() { # $1: measure, $2: target; the program's runs are "a", the floor's "b"
  awk -v measure="$1" -v target="$2" -v missed="$work/missed" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { k = ++count[$1]; t[$1, k] = $2 }
  END {
    n = count["a"]
    for (i = 1; i <= n; i++) { a[i] = t["a", i]; b[i] = t["b", i] }
    for (block = 0; block < 3; block++) {
      m = 0
      for (i = block * n / 3 + 1; i <= (block + 1) * n / 3; i++) { m++; x[m] = t["a", i]; y[m] = t["b", i] }
      r = median(x, m) / median(y, m)
      if (block == 0 || r < lo) lo = r
      if (block == 0 || r > hi) hi = r
    }
    ma = median(a, n); mb = median(b, n); ratio = ma / mb
    printf "%-62s %8.2f ms %8.2f ms %6.2f %6.2f..%-6.2f <= %.1f  %s\n", measure, ma / 1e6, mb / 1e6, ratio, lo, hi, target, ratio <= target ? "met" : "MISSED"
    if (ratio > target) print measure >>missed
  }' "$work/times"
}
printf 'load\nstart\nwindow open A.doc\ncombo\nquit\n' >"$work/small.journal"
settings="$work/settings"
mkdir -m 700 "$settings"
# The first run makes the store file; the timed ones find it.
"$host" --settings "$settings" "$work/small.journal" >/dev/null
echo
printf '%-62s %11s %11s %6s %14s %6s\n' "start to exit, 30 interleaved runs" "program" "floor" "ratio" "spread" "target"
: >"$work/times"
for _ in $(seq "$runs"); do
  run_once a "$host" --settings "$settings" "$work/small.journal"
  run_once b "$floor"
done
compare "zeq-host, small journal / empty program, same libraries" 1.3
desktop=1
if grep -qiE '^ZEQ_BUILD_DESKTOP:BOOL=(OFF|0|NO|FALSE|N|IGNORE)$' build/default/CMakeCache.txt; then
  desktop=0
  echo "zeq-desktop start to exit: not measured, this build has no desktop program"
else
  cmake --build --preset default -j "$(nproc)" --target zeq-desktop minimal_desktop >/dev/null
  : >"$work/times"
  export QT_QPA_PLATFORM=offscreen
  build/default/bin/zeq-desktop --settings "$settings" --journal "$work/small.journal" \
    --screenshot "$work/desktop.png" >/dev/null
  for _ in $(seq "$runs"); do
    run_once a build/default/bin/zeq-desktop --settings "$settings" --journal "$work/small.journal" \
      --screenshot "$work/desktop.png"
    run_once b build/default/bin/minimal_desktop "$work/minimal.png"
  done
  compare "zeq-desktop, journal to first frame / minimal Qt program" 1.3
fi

# A large stored history: each program's start to its first combo with
# 100,000 entries, beside a floor that opens the same store file, reads the
# five values, splits them into lists and fills the combo (zeq-host's floor
# prints its lines; zeq-desktop's gives the names to a QComboBox's model and
# draws the first frame).
cmake --build --preset default -j "$(nproc)" --target history_memory history_floor >/dev/null
large="$work/large"
mkdir -m 700 "$large"
"${pin[@]}" build/default/bin/history_memory --store "$large" 100000
store="$large/ROQImpactCombo.sqlite3"
# The first session sets the combo's flags; the timed ones change nothing.
"$host" --settings "$large" "$work/small.journal" >/dev/null
: >"$work/times"
for _ in $(seq "$runs"); do
  run_once a "$host" --settings "$large" "$work/small.journal"
  run_once b build/default/bin/history_floor "$store"
done
compare "zeq-host, 100,000 stored entries, to the combo / floor" 1.5
if [ "$desktop" = 1 ]; then
  # The window shows the combo: the journal does not print it as well.
  printf 'load\nstart\nwindow open A.doc\nquit\n' >"$work/placed.journal"
  : >"$work/times"
  for _ in $(seq "$runs"); do
    run_once a build/default/bin/zeq-desktop --settings "$large" --journal "$work/placed.journal" \
      --screenshot "$work/desktop.png"
    run_once b build/default/bin/minimal_desktop "$work/minimal.png" "$store"
  done
  compare "zeq-desktop, 100,000 stored entries, to first frame / Qt floor" 1.5
fi

# Peak memory of sessions reading a large history from SQLite, beside the
# database file: a million entries in the five keys, in both programs.
desktopProgram=()
[ "$desktop" = 1 ] && desktopProgram=(build/default/bin/zeq-desktop)
step "${pin[@]}" build/default/bin/history_memory "$host" 1000000 "${desktopProgram[@]}"

# The live history: how soon 2, 8 and 16 running zeq-host processes show an
# entry this one commits, beside bare watchers of the same notification, over
# 100 commits, three interleaved repetitions; then the CPU an idle watching
# zeq-host takes over a minute.
echo
cmake --build --preset default -j "$(nproc)" --target live_history_bench >/dev/null
bench=build/default/bin/live_history_bench
step "${pin[@]}" "$bench" latency "$host" 100 3
idle=$(mktemp -d)
printf 'load\nstart\nwindow open doc\nwait line never timeout=3600\n' >"$idle/idle.journal"
mkdir -m 700 "$idle/settings"
printf 'load\nstart\nwindow open doc\ncomponent a name=A type=Part\nselect doc a\nimpact\n' |
  "$host" --settings "$idle/settings" - >/dev/null
echo -n "idle zeq-host watching the history: "
step "${pin[@]}" "$bench" idle 60 "$host" --settings "$idle/settings" "$idle/idle.journal"
rm -rf "$idle"

echo
if [ -s "$work/missed" ]; then
  echo "targets missed:"
  sed 's/^/  /' "$work/missed"
  status=1
else
  echo "every target met"
fi
exit "$status"
