#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a while:
# ZEQ_FUZZ_SECONDS, 60 by default. The journals and catalogs of the project
# are the first inputs. Only clang has libFuzzer: without it this says so
# and skips. A fuzzer that finds a fault fails the run and leaves the input
# that shows it in build/fuzz/. The store fuzzer takes a file the store
# neither reads correctly nor moves aside for a fault too (strict mode; the
# input is kept as store-finding-KIND in build/fuzz/); ZEQ_STORE_FUZZ_STRICT=0
# only reports them.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${ZEQ_FUZZ_SECONDS:-60}"
build=build/fuzz
export ZEQ_STORE_FUZZ_STRICT="${ZEQ_STORE_FUZZ_STRICT:-1}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzzers skipped: clang++ is not installed, and libFuzzer comes only with clang"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzzers skipped: $(command -v clang++) cannot link libFuzzer (-fsanitize=fuzzer)"
  exit 0
fi

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DZEQ_BUILD_FUZZERS=ON -DZEQ_BUILD_DESKTOP=OFF -DZEQ_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link $sanitizers -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" "-DCMAKE_SHARED_LINKER_FLAGS=$sanitizers" >/dev/null
fuzzers=(journalreader_fuzzer journalstream_fuzzer catalogreader_fuzzer session_fuzzer
  storefile_fuzzer keptfile_fuzzer)
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]}" >/dev/null

# First inputs: the demo's journals for the journal readers, the shipped
# catalogs for the catalog reader; the session fuzzer starts from nothing.
seeds() {
  case "$1" in
  journal*) ls examples/*.journal ;;
  catalogreader_fuzzer) find resources/catalogs -name '*.catalog' ;;
  esac
}
status=0
for fuzzer in "${fuzzers[@]}"; do
  corpus="$build/corpus/$fuzzer"
  mkdir -p "$corpus"
  seeds "$fuzzer" | while read -r seed; do cp "$seed" "$corpus/"; done
  if [ "$fuzzer" = journalstream_fuzzer ]; then
    # Pairs of (byte, count): a line of the longest length and one byte
    # past it, and lines of as many words as a line may have and one more.
    printf 'x\377\n\000' >"$corpus/longest-line"
    printf 'x\377x\000\n\000' >"$corpus/line-past-the-limit"
    printf '\177\373\n\000' >"$corpus/most-words"
    printf '\177\374\n\000' >"$corpus/word-past-the-limit"
  fi
  program="$(find "$build" -type f -name "$fuzzer" -perm -u+x | head -n 1)"
  if [ "$fuzzer" = keptfile_fuzzer ]; then
    # Files of both forms, as the session writes them.
    printf 'zeq-kept-history 1\nclear\nBolt\tPart\tu1\t-\t-\n' >"$corpus/entries"
    printf 'zeq-kept-history 2\nBo\\tlt\tPart\tu1\t-\t-\nkey\tNew\ttext\tv\\n\nkey\tN\tintegers\t1 -2\n' \
      >"$corpus/keys"
  fi
  if [ "$fuzzer" = storefile_fuzzer ]; then
    # Good stores, as the storage writes them: a few keys, and a history.
    ZEQ_STORE_FUZZ_SEEDS="$corpus" "$program"
  fi
  echo "fuzzing $fuzzer for ${seconds}s"
  if ! (cd "$build" && "$OLDPWD/$program" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -print_final_stats=1 "$OLDPWD/$corpus" >"$fuzzer.log" 2>&1); then
    echo "$fuzzer found a fault: see $build/$fuzzer.log and the crash- file beside it"
    tail -n 40 "$build/$fuzzer.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/$fuzzer.log" || true
  fi
  # Files the store neither reads correctly nor moves aside: a fault in
  # strict mode, which aborts on the first; else only reported here.
  grep -E '^store finding' "$build/$fuzzer.log" || true
done
exit "$status"
