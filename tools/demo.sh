#!/usr/bin/env bash
# The main job on built-in demo data, with what this build has. The import program brvimp10
# does not exist yet; until it does, the demo walks the road of an import by hand:
#   1. write a demo DOS export (two organizations, two years, CP852, .ntx indexes);
#   2. read it as free tables: the organizations catalogue and a stock-card table;
#   3. create the common dictionary with its scripts (sort orders, recipe catalogue);
#   4. create the first organization's dictionary and fill its periods from its DOS table;
#   5. create its first year's dictionary with the combined year script, as the builder does.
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
PATHWIN="$WORK/DATA/BRVN-D10"
COMMON="$PATHWIN/COMMON/bvcom.add"
"$BRVSQL" --param UpdateSor=DEMO-SOR "$COMMON" scripts/qComUpdate1.sql
sed -e '/^\/\/ @catalogue$/{r scripts/recipes/catalogue-I.sql' -e 'd}' scripts/qComUpdate2.sql |
  "$BRVSQL" --param UpdateRec=DEMO-REC "$COMMON" -
"$BRVSQL" "$COMMON" <<'SQL'
.objects
SELECT COUNT(*) AS sort_orders FROM bvcom_sor;
SELECT rCis, rNaz FROM bvcom_rec ORDER BY rCis;
SQL

# The first organization and year of the DOS catalogue.
read -r ico por year < <("$BRVSQL" "$export_dir" <<<'SELECT TOP 1 ICO, POR, ROK FROM k___corg ORDER BY ICO, ROK;' | tail -n 1)
echo
echo "demo: creating the organization dictionary $ico from its script:"
"$BRVSQL" "$COMMON" <<SQL
CREATE DATABASE "$PATHWIN/$ico/bvico.add" PASSWORD :AdminPassword ENCRYPT False;
SQL
ORG="$PATHWIN/$ico/bvico.add"
"$BRVSQL" --param "CisIcoOptions=[OPTIONS]"$'\r'"JedEviMor=0" "$ORG" scripts/qIcoCreate.sql
# The organization's periods, copied row by row from its DOS period table.
"$BRVSQL" "$export_dir" <<<"SELECT OBD, ZOD, KU1, KU2, POCZIA, POCDOS FROM k${por}__cobd;" |
  tail -n +2 |
  awk -F'\t' -v q="'" '
    function lit(s) { gsub(q, q q, s); return q s q }
    function num(s) { return s == "" ? "NULL" : s }
    { printf "INSERT INTO cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) VALUES ( %s, %s, %s, %s, %s, %s );\n",
        lit($1), lit($2), lit($3), lit($4), num($5), num($6) }' |
  "$BRVSQL" "$ORG" -
first=$("$BRVSQL" "$ORG" <<<'SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC;' | tail -n 1)
echo "demo: $("$BRVSQL" "$ORG" <<<'SELECT COUNT(*) FROM cis_obd;' | tail -n 1) periods, the earliest $first"

echo
echo "demo: creating the year dictionary $ico/ROK-$year (qRokCreate and qRokDefault in one transaction):"
YEAR="$PATHWIN/$ico/ROK-$year/bvicorok.add"
"$BRVSQL" "$COMMON" <<SQL
CREATE DATABASE "$YEAR" PASSWORD :AdminPassword ENCRYPT False;
SQL
# The combined script, kept in the working directory as 1.txt as the builder keeps it.
{ printf 'BEGIN TRANSACTION; \nTRY  \n'
  cat scripts/qRokCreate.sql scripts/qRokDefault.sql
  printf '  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n  RAISE;  \nEND;  \n'
} > "$WORK/1.txt"
"$BRVSQL" --param "nObd=$year${first:4:2}" --param "nRok=$year" --param Roz=0 "$YEAR" "$WORK/1.txt"
"$BRVSQL" "$YEAR" <<'SQL' | cut -f 1 | sort | uniq -c
.objects
SQL
"$BRVSQL" "$YEAR" <<'SQL'
SELECT * FROM cis_rok;
SELECT COUNT(*) AS categories FROM cis_kat;
SELECT COUNT(*) AS procurement_codes FROM cis_kav;
SELECT * FROM cis_poh;
SELECT * FROM cis_odo;
SELECT TOP 3 Obd FROM LinkIco.cis_obd ORDER BY Obd;
SQL
echo "demo: done; everything is in $WORK"
