#!/usr/bin/env bash
# Runs every benchmark against its baseline and prints one table: each path's ratio to the
# baseline run beside it (wall clock and processor), the ratio it is held to, and whether it
# is met. Every benchmark works on the disk unless --work names another directory; docs/
# benchmarks.md tells how to read the figures.
#
#   tools/run-benchmarks.sh [--work DIR] [--rounds R] [--quick]
#
# --quick runs smaller sizes (a check that everything runs, not figures to compare with the
# targets). BRV_BUILD_DIR names the build directory (default: build). Each benchmark's own
# output is kept in the work directory's logs/ and shown when it fails.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BRV_BUILD_DIR:-$here/build}
work=${TMPDIR:-/var/tmp}/brv-run-benchmarks-$$
rounds=3
quick=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "usage: tools/run-benchmarks.sh [--work DIR] [--rounds R] [--quick]" >&2; exit 2 ;;
  esac
done

for program in tools/brvsql/brvsql tools/bench_import/bench_import tools/bench_dbfcopy/bench_dbfcopy \
    tools/bench_reindex/bench_reindex tools/bench_trigger_path/bench_trigger_path \
    tools/bench_table_insert/bench_table_insert tools/bench_stock/bench_stock \
    tools/bench_sum/bench_sum; do
  if [[ ! -x $build/$program ]]; then
    echo "run-benchmarks: $build/$program is missing; build first (cmake --build $build)" >&2
    exit 2
  fi
done
if ! command -v sqlite3 > /dev/null; then
  echo "run-benchmarks: the sqlite3 shell is needed for the .dump round trip (apt-get install sqlite3)" >&2
  exit 2
fi

mkdir -p "$work/logs"
trap 'rm -rf "$work/run"' EXIT
results=$work/logs/results.tsv
: > "$results"

# Runs one benchmark with its output in logs/NAME.log; its RESULT lines go to the table.
run() {
  local name=$1
  shift
  echo "== $name: $*" >&2
  if ! "$@" --work "$work/run/$name" > "$work/logs/$name.log" 2>&1; then
    echo "run-benchmarks: $name failed:" >&2
    cat "$work/logs/$name.log" >&2
    exit 1
  fi
  grep '^RESULT' "$work/logs/$name.log" | cut -f2- >> "$results" || true
}

# The .dump round trip: a table of N rows written by .dump, loaded back by brvsql into a new
# dictionary and by the sqlite3 shell into a plain SQLite file, the same statements each in one
# transaction; the second dump must equal the first.
dump_round_trip() {
  local rows=$1 dir=$work/run/dump brvsql=$build/tools/brvsql/brvsql
  rm -rf "$dir"
  mkdir -p "$dir"
  local login=(--user AdsSys --password bench)
  local table="CREATE TABLE t (k Integer, code Char(10), name Char(30), price Numeric(10, 2), d Date) IN DATABASE;"
  for d in first second; do
    "$brvsql" "$dir" -c "CREATE DATABASE \"$dir/$d/bvico.add\" PASSWORD 'bench' ENCRYPT False;" > /dev/null
    "$brvsql" "${login[@]}" "$dir/$d/bvico.add" -c "$table" > /dev/null
  done
  awk -v n="$rows" 'BEGIN {
    print "BEGIN TRANSACTION;"
    for (i = 0; i < n; i++)
      printf "INSERT INTO t (k, code, name, price, d) VALUES (%d, '\''K%08d'\'', '\''item %d'\'', %d.%02d, '\''2019-%02d-%02d'\'');\n", i, i, i % 9973, i % 1000, i % 100, i % 12 + 1, i % 28 + 1
    print "COMMIT WORK;"
  }' > "$dir/rows.sql"
  "$brvsql" --bail "${login[@]}" "$dir/first/bvico.add" "$dir/rows.sql" > /dev/null
  "$brvsql" "${login[@]}" "$dir/first/bvico.add" -c ".dump t" > "$dir/dump.sql"
  { echo "BEGIN TRANSACTION;"; cat "$dir/dump.sql"; echo "COMMIT WORK;"; } > "$dir/load.sql"
  { echo "BEGIN;"; cat "$dir/dump.sql"; echo "COMMIT;"; } > "$dir/load-sqlite.sql"
  sqlite3 "$dir/plain.sqlite" \
    "CREATE TABLE t (k INTEGER, code TEXT, name TEXT, price REAL, d TEXT);"

  local best_ours="" best_sqlite=""
  for ((r = 0; r < rounds; r++)); do
    "$brvsql" "${login[@]}" "$dir/second/bvico.add" -c "DELETE FROM t;" > /dev/null
    sqlite3 "$dir/plain.sqlite" "DELETE FROM t;"
    local ours sqlite
    ours=$( { /usr/bin/time -f "%e %U %S" "$brvsql" --bail "${login[@]}" "$dir/second/bvico.add" \
      "$dir/load.sql" > /dev/null; } 2>&1 | tail -n 1)
    sqlite=$( { /usr/bin/time -f "%e %U %S" sqlite3 -bail "$dir/plain.sqlite" \
      < "$dir/load-sqlite.sql" > /dev/null; } 2>&1 | tail -n 1)
    echo "   round $((r + 1)): brvsql $ours, sqlite3 $sqlite (wall, user, system s)" >&2
    best_ours=$(printf '%s\n%s\n' "$best_ours" "$ours" | awk 'NF' | sort -n | head -n 1)
    best_sqlite=$(printf '%s\n%s\n' "$best_sqlite" "$sqlite" | awk 'NF' | sort -n | head -n 1)
  done
  "$brvsql" "${login[@]}" "$dir/second/bvico.add" -c ".dump t" > "$dir/dump2.sql"
  if ! cmp -s "$dir/dump.sql" "$dir/dump2.sql"; then
    echo "run-benchmarks: the table loaded from the dump dumps differently ($dir)" >&2
    exit 1
  fi
  local count
  count=$(sqlite3 "$dir/plain.sqlite" "SELECT COUNT(*) FROM t;")
  if [[ $count != "$rows" ]]; then
    echo "run-benchmarks: sqlite3 loaded $count rows, not $rows" >&2
    exit 1
  fi
  echo "$best_ours $best_sqlite" | awk -v n="$rows" '{
    printf ".dump round trip, %d rows: brvsql / sqlite3 shell\t%.2f\t%.2f\t2.00\n", n, $1 / $4,
           ($2 + $3) / ($5 + $6) }' >> "$results"
  rm -rf "$dir"
}

if [[ $quick == 1 ]]; then
  rounds=1
  run import "$build/tools/bench_import/bench_import" --rows 20000 --rounds 1
  run dbfcopy "$build/tools/bench_dbfcopy/bench_dbfcopy" --rows 50000 --rounds 1
  run reindex "$build/tools/bench_reindex/bench_reindex" --rows 10000 --rounds 1
  run trigger_path "$build/tools/bench_trigger_path/bench_trigger_path" --rows 10000 --rounds 1
  run table_insert "$build/tools/bench_table_insert/bench_table_insert" --rows 100000 --rounds 1
  run stock "$build/tools/bench_stock/bench_stock" --rows 2000 --rounds 1
  run sum "$build/tools/bench_sum/bench_sum" --rows 100000 --rounds 1
  echo "== dump round trip" >&2
  dump_round_trip 20000
else
  run import "$build/tools/bench_import/bench_import" --large --rounds "$rounds"
  run dbfcopy "$build/tools/bench_dbfcopy/bench_dbfcopy" --rows 1000000 --rounds "$rounds"
  run reindex "$build/tools/bench_reindex/bench_reindex" --rows 50000 --rounds "$rounds"
  run trigger_path "$build/tools/bench_trigger_path/bench_trigger_path" --rounds "$rounds"
  run table_insert "$build/tools/bench_table_insert/bench_table_insert" --rounds "$rounds"
  run stock "$build/tools/bench_stock/bench_stock" --rows 20000 --rounds "$rounds"
  run sum "$build/tools/bench_sum/bench_sum" --rounds "$rounds"
  echo "== dump round trip" >&2
  dump_round_trip 1000000
fi

echo
echo "Benchmarks on $(uname -n), $(nproc) processors, $(date -u '+%Y-%m-%d %H:%M UTC'), work directory $work"
echo "(ratio = the engine's time / the baseline's time, best of $rounds rounds; target is for the wall clock)"
echo
awk -F'\t' 'BEGIN {
    printf "%-62s %8s %8s %8s  %s\n", "path", "wall", "cpu", "target", "met"
  }
  {
    met = $4 + 0 == 0 ? "-" : ($2 + 0 <= $4 + 0 ? "yes" : "no")
    target = $4 + 0 == 0 ? "-" : sprintf("%.2f", $4)
    printf "%-62s %8.2f %8.2f %8s  %s\n", $1, $2, $3, target, met
  }' "$results"
