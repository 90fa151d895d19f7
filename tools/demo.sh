#!/usr/bin/env bash
# The main job on built-in demo data: a demo DOS export (two organizations, two years, CP852,
# .ntx indexes) imported into the dictionaries of the Windows edition by the import program
# in its unattended mode, then a look at what it made.
#
#   <work>/BRVN2018/brvn.ini   the installation: PathDat = <work>/DATA/
#   <work>/EXPORT/             the DOS export
#   <work>/DATA/BRVN-D10/      the dictionaries the import creates
#   <work>/brvimp10.log        the protocol (the run's working directory is <work>)
#   <work>/report.jsonl        one JSON object per table transfer
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD_DIR="${BRV_BUILD_DIR:-build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
BRVIMP10="$BUILD_DIR/import/brvimp10"
BRVSQL="$BUILD_DIR/tools/brvsql/brvsql"
EXPORTER="$BUILD_DIR/tools/dosexport/brvdosexport"
WORK="${BRV_DEMO_DIR:-$(mktemp -d -t brvn-demo.XXXXXX)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
echo "demo: working directory $WORK"

if [ -e "$WORK/DATA/BRVN-D10/COMMON/bvcom.add" ]; then
  echo "demo: $WORK already holds an import; choose an empty directory (BRV_DEMO_DIR)" >&2
  exit 2
fi
mkdir -p "$WORK/BRVN2018" "$WORK/DATA" "$WORK/EXPORT"
printf '[OPTIONS]\r\nPathDat=%s/DATA/\r\n' "$WORK" > "$WORK/BRVN2018/brvn.ini"
if [ -z "$(ls "$WORK/EXPORT")" ]; then
  "$EXPORTER" "$WORK/EXPORT"
fi

echo
echo "demo: brvimp10 --batch --install-dir $WORK/BRVN2018 --dos-dir $WORK/EXPORT"
status=0
(cd "$WORK" && "$BRVIMP10" --batch --install-dir "$WORK/BRVN2018" --dos-dir "$WORK/EXPORT" \
  --report "$WORK/report.jsonl") || status=$?
echo "demo: brvimp10 ended with exit status $status (0: every table Ok)"

echo
echo "demo: what the import made:"
find "$WORK/DATA/BRVN-D10" -name '*.add' | sort
YEAR="$(find "$WORK/DATA/BRVN-D10" -name bvicorok.add | sort | head -n 1)"
if [ -n "$YEAR" ]; then
  "$BRVSQL" "$YEAR" <<'SQL'
SELECT * FROM cis_rok;
SELECT COUNT(*) AS stock_cards FROM kar_evi;
SELECT COUNT(*) AS receipt_lines FROM pri_poh;
SELECT COUNT(*) AS monthly_balances FROM kar_evs;
SELECT TOP 3 Obd FROM LinkIco.cis_obd ORDER BY Obd;
SQL
fi
echo "demo: done; everything is in $WORK"
exit "$status"
