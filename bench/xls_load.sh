#!/bin/sh
# Loads a 60,000-row x 10-column .xls workbook into the workbook model and compares the time
# with GDAL's ogr2ogr reading the same file into a CSV file, in the same run (best of three
# each), and reports the peak resident size of our run.
# The workbook is made once: genbook writes an .xlsx, LibreOffice converts it to .xls.
# Usage: bench/xls_load.sh [ROWS]   (default 60000)
set -eu
rows=${1:-60000}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev gdal-bin time
bench_build xls_load
xlsx=$(bench_book "$rows")
book="${xlsx%.xlsx}.xls"
if [ ! -f "$book" ]; then
    command -v soffice >/dev/null || {
        echo "LibreOffice (libreoffice-calc-nogui) is needed once to make $book" >&2
        exit 1
    }
    soffice -env:UserInstallation="file://$build/lo_profile" --headless --convert-to "xls:MS Excel 97" \
        --outdir "$build" "$xlsx" >/dev/null 2>&1
fi
tool="$build/bench/xls_load"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ours=999999 theirs=999999
for i in 1 2 3; do
    rm -f "$out/book.csv"
    t0=$(now); ogr2ogr -f CSV "$out/book.csv" "$book" >/dev/null 2>&1; t1=$(now)
    theirs=$(best "$t0" "$t1" "$theirs")
    t0=$(now); "$tool" "$book" >/dev/null; t1=$(now)
    ours=$(best "$t0" "$t1" "$ours")
done
rss=$( { /usr/bin/time -f %M "$tool" "$book" >/dev/null; } 2>&1 | tail -n1)
echo "book: $(ls -l "$book" | awk '{print $5}') bytes; $("$tool" "$book")"
awk -v o="$ours" -v g="$theirs" -v r="$rss" 'BEGIN {
    printf "ogr2ogr -f CSV: %.3f s   load into the model: %.3f s   ratio: %.2f   peak RSS: %d KB\n", g, o, o / g, r }'
