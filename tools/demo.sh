#!/usr/bin/env bash
# The main job on built-in demo data, with what this build has. The import program brvimp10
# does not exist yet; until it does, the demo walks the road of an import by hand:
#   1. write a demo DOS export (two organizations, two years, CP852, .ntx indexes);
#   2. read it as free tables: the organizations catalogue and a stock-card table;
#   3. create the common dictionary with its embedded script and query it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BRV_BUILD_DIR:-build}"
BRVSQL="$BUILD_DIR/tools/brvsql/brvsql"
EXPORTER="$BUILD_DIR/tools/dosexport/brvdosexport"
WORK="${BRV_DEMO_DIR:-$(mktemp -d -t brvn-demo.XXXXXX)}"

echo "demo: the import program brvimp10 is not built yet; running the parts that exist."
echo "demo: working directory $WORK"

export_dir="$WORK/VSQ/UX13E/UX13W1/EXPORT"
mkdir -p "$export_dir"
"$EXPORTER" "$export_dir"
echo "demo: DOS export written:"
ls "$export_dir" | tr "\n" " " | fold -s -w 100; echo

echo
echo "demo: the organizations catalogue and the first stock cards, read as free tables:"
"$BRVSQL" "$export_dir" <<'SQL'
SELECT * FROM k___corg;
SELECT TOP 5 * FROM k118kaev;
.open k118kaev EXCLUSIVE
SQL

echo
echo "demo: creating the common dictionary from its script:"
mkdir -p "$WORK/DATA/BRVN-D10/COMMON"
"$BRVSQL" "$WORK/DATA/BRVN-D10" <<'SQL'
CREATE DATABASE "COMMON/bvcom.add" PASSWORD :AdminPassword ENCRYPT False;
SQL
"$BRVSQL" "$WORK/DATA/BRVN-D10/COMMON/bvcom.add" scripts/qComCreate.sql
"$BRVSQL" "$WORK/DATA/BRVN-D10/COMMON/bvcom.add" <<'SQL'
.objects
SQL
echo "demo: done; everything is in $WORK"
