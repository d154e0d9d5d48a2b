#!/bin/sh
# Loads the generated 1,000,000-row x 10-column workbook into the model and compares, in the
# same run (best of three each), the wall time and peak resident size with the inflate floor
# (`unzip -p BOOK PART | wc -c`) and with GDAL's ogr2ogr reading the same file into CSV.
# Usage: bench/xlsx_load.sh [ROWS]   (default 1000000)
set -eu
rows=${1:-1000000}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev unzip time gdal-bin
bench_build xlsx_load
book=$(bench_book "$rows")
part=xl/worksheets/sheet1.xml
tool="$build/bench/xlsx_load"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
floor=999999 ours=999999 gdal=999999
for i in 1 2 3; do
    t0=$(now); unzip -p "$book" "$part" | wc -c >/dev/null; t1=$(now); floor=$(best "$t0" "$t1" "$floor")
    t0=$(now); "$tool" "$book" >/dev/null; t1=$(now); ours=$(best "$t0" "$t1" "$ours")
    rm -f "$out/book.csv"
    t0=$(now); ogr2ogr -f CSV "$out/book.csv" "$book" >/dev/null 2>&1; t1=$(now); gdal=$(best "$t0" "$t1" "$gdal")
done
rss_ours=$( { /usr/bin/time -f %M "$tool" "$book" >/dev/null; } 2>&1 | tail -n1)
rm -f "$out/book.csv"
rss_gdal=$( { /usr/bin/time -f %M ogr2ogr -f CSV "$out/book.csv" "$book" >/dev/null; } 2>&1 | tail -n1)
rss_unzip=$( { /usr/bin/time -f %M unzip -p "$book" "$part" >/dev/null; } 2>&1 | tail -n1)
echo "book: $book ($rows rows x 10 columns)"
echo "load: $("$tool" "$book")"
awk -v f="$floor" -v o="$ours" -v g="$gdal" -v ro="$rss_ours" -v rg="$rss_gdal" -v ru="$rss_unzip" 'BEGIN {
    printf "inflate floor (unzip -p | wc -c): %.3f s, peak RSS %d KB\n", f, ru
    printf "model load (xlsx_load):           %.3f s, peak RSS %d KB, %.2f x the floor (target <= 2.5)\n", o, ro, o / f
    printf "ogr2ogr -f CSV:                   %.3f s, peak RSS %d KB, %.2f x the floor\n", g, rg, g / f }'
