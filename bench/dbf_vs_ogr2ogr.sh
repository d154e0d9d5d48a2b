#!/bin/sh
# The main job measured whole: the generated ROWS x 10-column workbook (default 1,000,000 rows,
# seed 1) converted into a dBase III table by quillmoor (a session run into a table made
# beforehand by a CREATE TABLE script) and, in the same run, by GDAL's
# `ogr2ogr -f "ESRI Shapefile"` (whose .dbf is the table). Prints the wall time and peak
# resident size of each (best of RUNS, default 1) and quillmoor's share of ogr2ogr's
# (target: at most 0.5 of each).
# Usage: bench/dbf_vs_ogr2ogr.sh [ROWS]   (RUNS=3 bench/dbf_vs_ogr2ogr.sh for best of three)
set -eu
rows=${1:-1000000}
runs=${RUNS:-1}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev time gdal-bin
bench_build quillmoor
book=$(bench_book "$rows")
exe="$build/app/quillmoor"
out="$build/dbf_vs_ogr2ogr"
rm -rf "$out"
mkdir -p "$out"

# The table matches genbook's columns; the names are dBase's ten characters at most.
cat >"$out/create.sql" <<'EOF'
CREATE TABLE orders (ORDERID NUMERIC(8, 0), CUSTOMER CHAR(20), AMOUNT NUMERIC(12, 2),
  QTY NUMERIC(4, 0), ORDERDATE DATE, PAID LOGICAL, REGION CHAR(10), COMMENT CHAR(60),
  PRICE NUMERIC(14, 4), CATEGORY CHAR(16));
EOF
fields="ORDERID CUSTOMER AMOUNT QTY ORDERDATE PAID REGION COMMENT PRICE CATEGORY"
dest=""
for f in $fields; do dest="$dest${dest:+|}$f**auto detect*"; done
cat >"$out/book.xlf" <<EOF
[Load]
ConvertType=ExcelToTable
SourceType=Excel
DestType=Table
Columns=1|2|3|4|5|6|7|8|9|10
SelectedColumnNames=OrderID|Customer|Amount|Qty|OrderDate|Paid|Region|Comment|Price|Category
MapColumns=1
SourceFile=$book
Sheet=Orders
Header=1
DestTable=orders
LoadType=Append
SaveTo=Database Table
DestFields=$dest
LoadRowsType=All
SkipRows=1
ErrorsToAllow=0

[TargetDB]
Database=$out/dbf
DBFFormat=dfdBaseIII
EOF

# timed LABEL COMMAND...  runs the command under /usr/bin/time; keeps its "seconds KB".
timed() {
    _label=$1
    shift
    /usr/bin/time -o "$out/$_label.time" -f "%e %M" "$@" >/dev/null 2>"$out/$_label.err" ||
        { echo "$_label failed:" >&2; cat "$out/$_label.err" >&2; exit 1; }
}
# keep_best FILE NEW  keeps in FILE the line "seconds KB" of the faster run.
keep_best() {
    if [ ! -f "$1" ] || awk -v a="$(cut -d' ' -f1 "$2")" -v b="$(cut -d' ' -f1 "$1")" 'BEGIN { exit !(a < b) }'; then
        cp "$2" "$1"
    fi
}

rm -f "$out/ours.best" "$out/gdal.best"
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    rm -rf "$out/dbf" "$out/ogr"
    mkdir -p "$out/dbf"
    "$exe" dbf_database="$out/dbf" dbf_format=dfdBaseIII dest_sql="$out/create.sql" logfile="$out/create.log" ||
        { echo "creating the table failed, see $out/create.log" >&2; exit 1; }
    timed ours "$exe" session="$out/book.xlf" logfile="$out/run.log"
    keep_best "$out/ours.best" "$out/ours.time"
    timed gdal ogr2ogr -f "ESRI Shapefile" "$out/ogr" "$book"
    keep_best "$out/gdal.best" "$out/gdal.time"
done

table=$(find "$out/dbf" -maxdepth 1 -iname orders.dbf | head -n 1)
ogr_table=$(find "$out/ogr" -maxdepth 1 -iname '*.dbf' | head -n 1)
# A DBF header holds the record count as a 32-bit little-endian number at byte 4.
count() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }
echo "book: $book ($rows rows x 10 columns)"
echo "quillmoor -> $table: $(count "$table") records, $(stat -c %s "$table") bytes"
echo "ogr2ogr   -> $ogr_table: $(count "$ogr_table") records, $(stat -c %s "$ogr_table") bytes"
read -r qs qk <"$out/ours.best"
read -r gs gk <"$out/gdal.best"
awk -v qs="$qs" -v qk="$qk" -v gs="$gs" -v gk="$gk" -v n="$runs" 'BEGIN {
    printf "quillmoor (dBase III):        %7.2f s wall, %7.1f MB peak RSS (best of %d)\n", qs, qk / 1024, n
    printf "ogr2ogr -f \"ESRI Shapefile\": %7.2f s wall, %7.1f MB peak RSS\n", gs, gk / 1024
    printf "quillmoor / ogr2ogr: time %.2f, peak memory %.2f (target <= 0.50 each)\n", qs / gs, qk / gk }'
