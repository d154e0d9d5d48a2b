#!/bin/sh
# The main job measured whole: the generated ROWS x 10-column workbook (default 1,000,000 rows,
# seed 1) converted by quillmoor (a session run into a table made beforehand from a CREATE TABLE
# script) and, in the same run, by GDAL's `ogr2ogr -f "ESRI Shapefile"` (whose .dbf is the
# table). quillmoor takes two roads:
#   dBase III  a table whose fields are sized to genbook's columns (the script below);
#   dBase VII  the default format (no dbf_format), into the table the program proposes for the
#              sheet from its first rows (bench/propose_table).
# The floor is inflating the sheet's XML (`unzip -p BOOK PART`), timed in the same run.
# Each run times floor, both roads and ogr2ogr one after the other; the table printed holds
# the best of RUNS (default 3) of each figure taken separately: wall time, CPU time (user +
# system) and peak resident size, and the ratios the targets are stated in. Above it the
# script prints what tells one run apart from another: the commit, the build type and
# compiler flags of the quillmoor measured, the processor, the cores this process may use
# (run it under `taskset -c 0,1` to pin it) and the load average before and after.
# Usage: bench/dbf_vs_ogr2ogr.sh [ROWS]      RUNS=5 bench/dbf_vs_ogr2ogr.sh 200000
#        QUIET=1 SETTLE=300 bench/dbf_vs_ogr2ogr.sh   wait longer for a quieter machine
#        PIN=0,1 bench/dbf_vs_ogr2ogr.sh       the whole run on those cores (taskset)
set -eu
if [ -n "${PIN:-}" ] && [ -z "${PINNED:-}" ]; then
    PINNED=1 exec taskset -c "$PIN" "$0" "$@"
fi
rows=${1:-1000000}
runs=${RUNS:-3}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev time gdal-bin unzip
bench_build quillmoor
bench_build propose_table
book=$(bench_book "$rows")
exe="$build/app/quillmoor"
out="$build/dbf_vs_ogr2ogr"
part=xl/worksheets/sheet1.xml
rm -rf "$out"
mkdir -p "$out"

# Only an optimised build without sanitizers is worth timing; say which one it is.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cache_value CMAKE_BUILD_TYPE)
if [ "$build_type" != Release ] || [ "$(cache_value QUILLMOOR_SANITIZE)" = ON ]; then
    echo "$build is not a Release build without sanitizers" >&2
    exit 1
fi
# The flags the program's own main was compiled with, as the build files give them.
compile_flags=$(awk '/^build app\/CMakeFiles\/quillmoor.dir\/main.cpp.o/ { f = 1 } f && /^  FLAGS = / {
    sub(/^  FLAGS = /, ""); print; exit }' "$build/build.ninja")

# Road 1: the table sized to genbook's columns; the names are dBase's ten characters at most.
cat >"$out/iii.sql" <<'EOF'
CREATE TABLE orders (ORDERID NUMERIC(8, 0), CUSTOMER CHAR(20), AMOUNT NUMERIC(12, 2),
  QTY NUMERIC(4, 0), ORDERDATE DATE, PAID LOGICAL, REGION CHAR(10), COMMENT CHAR(60),
  PRICE NUMERIC(14, 4), CATEGORY CHAR(16));
EOF
echo "ORDERID CUSTOMER AMOUNT QTY ORDERDATE PAID REGION COMMENT PRICE CATEGORY" >"$out/iii.fields"
# Road 2: the proposed table (its fields keep the sheet's column names).
"$build/bench/propose_table" "$book" Orders dfdBaseVII orders "$out/vii.sql" | tr '\n' ' ' >"$out/vii.fields"

# session ROAD [FORMAT]  writes ROAD.xlf: every column in order into the road's fields, each
# with the "auto detect" format a new session proposes; without FORMAT the table format is the
# default one.
session() {
    _dest=""
    for _f in $(cat "$out/$1.fields"); do _dest="$_dest${_dest:+|}$_f**auto detect*"; done
    cat >"$out/$1.xlf" <<EOF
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
DestFields=$_dest
LoadRowsType=All
SkipRows=1
ErrorsToAllow=0

[TargetDB]
Database=$out/$1
EOF
    [ -z "${2:-}" ] || echo "DBFFormat=$2" >>"$out/$1.xlf"
}
session iii dfdBaseIII
session vii

# timed LABEL COMMAND...  runs the command under /usr/bin/time and keeps in LABEL.best the
# smallest wall seconds, CPU seconds and peak KB seen so far, each on its own.
timed() {
    _label=$1
    shift
    /usr/bin/time -o "$out/$_label.time" -f "%e %U %S %M" "$@" >/dev/null 2>"$out/$_label.err" ||
        { echo "$_label failed:" >&2; cat "$out/$_label.err" >&2; exit 1; }
    awk -v f="$out/$_label.best" '{ w = $1; c = $2 + $3; m = $4
        if ((getline kept < f) > 0) {
            split(kept, b, " ")
            if (b[1] < w) w = b[1]
            if (b[2] < c) c = b[2]
            if (b[3] < m) m = b[3]
        }
        print w, c, m }' "$out/$_label.time" >"$out/$_label.new"
    mv "$out/$_label.new" "$out/$_label.best"
}
# Written tables reach the disk before the next program starts, so that no program's timing
# pays for the writeback of the one before it.
settle() { find "$@" -type f -exec sync {} + 2>/dev/null || true; }
# convert ROAD [dbf_format=FORMAT]  makes the road's empty table afresh and times the session.
convert() {
    _road=$1
    shift
    rm -rf "${out:?}/$_road"
    mkdir -p "$out/$_road"
    "$exe" dbf_database="$out/$_road" "$@" dest_sql="$out/$_road.sql" logfile="$out/$_road-create.log" >/dev/null ||
        { echo "creating the $_road table failed, see $out/$_road-create.log" >&2; exit 1; }
    timed "$_road" "$exe" session="$out/$_road.xlf" logfile="$out/$_road-run.log"
    settle "$out/$_road"
}

# A build just before leaves the load high, and CPU figures read 10-15% high under it: wait
# up to SETTLE seconds (default 180) for the one-minute load average to fall below QUIET
# (default 1.5).
quiet=${QUIET:-1.5}
waited=0
while [ "$waited" -lt "${SETTLE:-180}" ] && awk -v q="$quiet" '{ exit !($1 >= q) }' /proc/loadavg; do
    sleep 5
    waited=$((waited + 5))
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Every program reads the book from the page cache, the first run's too.
cat "$book" >/dev/null
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    timed floor sh -c 'unzip -p "$1" "$2" | wc -c' sh "$book" "$part"
    convert iii dbf_format=dfdBaseIII
    convert vii
    rm -rf "$out/ogr"
    timed gdal ogr2ogr -f "ESRI Shapefile" "$out/ogr" "$book"
    settle "$out/ogr"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# A DBF header holds the record count as a 32-bit little-endian number at byte 4.
count() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }
describe() {
    _t=$(find "$2" -maxdepth 1 -iname '*.dbf' | head -n 1)
    echo "$1 -> $_t: $(count "$_t") records, $(stat -c %s "$_t") bytes"
}
echo "book:      $book ($rows rows x 10 columns, sheet part $part)"
changed=$(git -C "$root" diff --quiet HEAD -- . ':!bench' || echo ' (with changes outside bench/)')
echo "commit:    $(git -C "$root" rev-parse --short HEAD)$changed"
echo "quillmoor: $exe, $build_type build, $("$(cache_value CMAKE_CXX_COMPILER)" --version | head -n 1)"
echo "           flags: $compile_flags"
echo "ogr2ogr:   $(ogr2ogr --version)"
cpu_model=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1)
echo "cpu:       $cpu_model"
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
echo "cores:     $(nproc) of $(nproc --all) usable (cpus $allowed)"
echo "load:      $load_before before, $load_after after (1, 5, 15 min); waited ${waited} s for it to fall below $quiet"
echo "proposed dBase VII table: $(tr -s '\r\n' '  ' <"$out/vii.sql")"
describe "quillmoor dBase III" "$out/iii"
describe "quillmoor dBase VII" "$out/vii"
describe "ogr2ogr            " "$out/ogr"
read -r gw gc gm <"$out/gdal.best"
read -r fw fc fm <"$out/floor.best"
echo
echo "best of $runs, each figure on its own    wall s   CPU s  peak MB   wall/ogr  CPU/ogr  mem/ogr  wall/floor"
for road in iii vii; do
    read -r qw qc qm <"$out/$road.best"
    case $road in iii) name="quillmoor dBase III" ;; *) name="quillmoor dBase VII proposed" ;; esac
    awk -v n="$name" -v qw="$qw" -v qc="$qc" -v qm="$qm" -v gw="$gw" -v gc="$gc" -v gm="$gm" -v fw="$fw" 'BEGIN {
        printf "%-38s %8.2f %7.2f %8.1f   %8.2f %8.2f %8.2f %10.2f\n",
            n, qw, qc, qm / 1024, qw / gw, qc / gc, qm / gm, qw / fw }'
done
awk -v gw="$gw" -v gc="$gc" -v gm="$gm" -v fw="$fw" -v fc="$fc" -v fm="$fm" 'BEGIN {
    printf "%-38s %8.2f %7.2f %8.1f\n", "ogr2ogr -f \"ESRI Shapefile\"", gw, gc, gm / 1024
    printf "%-38s %8.2f %7.2f %8.1f\n", "floor: unzip -p (sheet XML)", fw, fc, fm / 1024 }'
echo "targets: at 1,000,000 rows wall/ogr <= 0.25 (<= 0.5 under taskset -c 0,1) and CPU/ogr <= 0.45;"
echo "         at 200,000 rows wall/ogr <= 0.35; mem/ogr <= 0.3 at both; wall/floor <= 2.5"
# Each ratio of this run against the target stated for its size and cores (two usable cores
# count as the pinned run).
usable=$(nproc)
for road in iii vii; do
    read -r qw qc qm <"$out/$road.best"
    awk -v road="$road" -v rows="$rows" -v usable="$usable" -v qw="$qw" -v qc="$qc" -v qm="$qm" \
        -v gw="$gw" -v gc="$gc" -v gm="$gm" -v fw="$fw" 'BEGIN {
        line = ""
        if (rows >= 1000000) {
            wt = usable <= 2 ? 0.5 : 0.25
            line = line sprintf(" wall/ogr %.2f<=%.2f %s;", qw / gw, wt, qw / gw <= wt ? "met" : "NOT met")
            line = line sprintf(" CPU/ogr %.2f<=0.45 %s;", qc / gc, qc / gc <= 0.45 ? "met" : "NOT met")
        } else if (rows >= 200000) {
            line = line sprintf(" wall/ogr %.2f<=0.35 %s;", qw / gw, qw / gw <= 0.35 ? "met" : "NOT met")
        }
        line = line sprintf(" mem/ogr %.2f<=0.30 %s;", qm / gm, qm / gm <= 0.3 ? "met" : "NOT met")
        line = line sprintf(" wall/floor %.2f<=2.5 %s", qw / fw, qw / fw <= 2.5 ? "met" : "NOT met")
        printf "%s:%s\n", road, line }'
done
