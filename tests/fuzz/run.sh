#!/usr/bin/env bash
# Runs the fuzz targets of the fuzzing build (build-fuzz/, preset `fuzz`) for a set time each and
# reports, per target, the inputs run, the inputs per second, the corpus size and what was found.
#
#   tests/fuzz/run.sh [-t SECONDS] [TARGET...]     (default: 60 s each, every target)
#
# Each target fuzzes from its seed corpus (tests/fuzz/corpus/<target>, read only) and a working
# corpus in build-fuzz/fuzz-corpus/<target> that grows from run to run. An input that crashes
# a target, leaks or times out is written to build-fuzz/fuzz-crashes/<target>/ and the script
# fails. docs/testing.md says what to do with it.
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=60
if [ "${1:-}" = "-t" ]; then seconds="$2"; shift 2; fi
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
bin_dir=build-fuzz/bin
[ -d "$bin_dir" ] || { echo "no fuzzing build: run 'make fuzz' (or cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 2; }
if [ $# -gt 0 ]; then targets=("$@"); else
  targets=(); for f in "$bin_dir"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
failed=0
printf '%-16s %8s %10s %9s %8s  %s\n' target seconds inputs inputs/s corpus result
for t in "${targets[@]}"; do
  bin="$bin_dir/fuzz_$t"
  seeds="tests/fuzz/corpus/$t"
  work="build-fuzz/fuzz-corpus/$t"
  crashes="build-fuzz/fuzz-crashes/$t"
  log="build-fuzz/fuzz-logs/$t.log"
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  [ -x "$bin" ] || { echo "$t: no such target ($bin)" >&2; failed=1; continue; }
  "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=4096 \
         -artifact_prefix="$crashes/" "$work" "$seeds" >"$log" 2>&1
  rc=$?
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$work" "$seeds" -type f | wc -l)
  if [ $rc -eq 0 ]; then result=ok; else
    result="FAILED (exit $rc): $(ls -t "$crashes" | head -1) — see $log"; failed=1
  fi
  printf '%-16s %8s %10s %9s %8s  %s\n' "$t" "$seconds" "${inputs:-?}" "${rate:-?}" "$corpus" "$result"
done
exit $failed
