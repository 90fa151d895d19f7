#!/usr/bin/env bash
# Builds the seed corpora of the fuzz targets from the DOS test tables and the dictionary
# scripts, in the input format each target reads (files joined by the separator line of
# fuzz_files.h):
#   dbf/             each .dbf, with its .dbt when it has one
#   ntx/             each .ntx, with the .dbf it indexes
#   key_expression/  each index's key expression, with that .dbf
#   script/          each script of scripts/
# Usage: make_seeds.sh FIXTURES_DIR SCRIPTS_DIR OUT_DIR
set -euo pipefail
fixtures=$1 scripts=$2 out=$3
separator=$'\n--brv-fuzz-file--\n'
mkdir -p "$out/dbf" "$out/ntx" "$out/key_expression" "$out/script"

seed_name() {  # a path below the fixtures, made one file name
  local rel=${1#"$fixtures"/}
  echo "${rel//\//_}"
}

# The table an index belongs to: the same name, the name without a trailing digit, the two
# extra indexes the fixtures describe, else the only table of its directory.
table_of() {
  local ntx=$1 dir stem
  dir=$(dirname "$ntx") stem=$(basename "$ntx" .ntx)
  for candidate in "$stem" "${stem%[0-9]}" "${stem/pzao/prev}" "${stem/nopk/nopo}"; do
    [ -f "$dir/$candidate.dbf" ] && { echo "$dir/$candidate.dbf"; return; }
  done
  local tables=("$dir"/*.dbf)
  [ "${#tables[@]}" -eq 1 ] && [ -f "${tables[0]}" ] && echo "${tables[0]}"
  return 0
}

while IFS= read -r -d '' dbf; do
  name=$(seed_name "$dbf")
  dbt="${dbf%.dbf}.dbt"
  if [ -f "$dbt" ]; then
    { cat "$dbf"; printf '%s' "$separator"; cat "$dbt"; } > "$out/dbf/$name"
  else
    cp "$dbf" "$out/dbf/$name"
  fi
done < <(find "$fixtures" -type f -name '*.dbf' -print0)

while IFS= read -r -d '' ntx; do
  name=$(seed_name "$ntx")
  table=$(table_of "$ntx")
  if [ -n "$table" ]; then
    { cat "$ntx"; printf '%s' "$separator"; cat "$table"; } > "$out/ntx/$name"
  else
    cp "$ntx" "$out/ntx/$name"
  fi
  # The key expression: a NUL-ended text at offset 22 of the header.
  expression=$(dd if="$ntx" bs=1 skip=22 count=256 status=none | tr '\0' '\n' | head -n 1)
  [ -n "$expression" ] || continue
  if [ -n "$table" ]; then
    { printf '%s' "$expression"; printf '%s' "$separator"; cat "$table"; } \
      > "$out/key_expression/$name"
  else
    printf '%s' "$expression" > "$out/key_expression/$name"
  fi
done < <(find "$fixtures" -type f -name '*.ntx' -print0)

while IFS= read -r -d '' sql; do
  cp "$sql" "$out/script/$(basename "$sql")"
done < <(find "$scripts" -type f -name '*.sql' -print0)
