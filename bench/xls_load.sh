#!/bin/sh
# Loads a 60,000-row x 10-column .xls workbook into the workbook model and compares the time
# with GDAL's ogr2ogr reading the same file into a CSV file, in the same run (best of three
# each), and reports the peak resident size of our run.
# The workbook is made once: genbook writes an .xlsx, LibreOffice converts it to .xls.
# Usage: bench/xls_load.sh [ROWS]   (default 60000)
set -eu
rows=${1:-60000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
for p in libxlsxwriter-dev gdal-bin time; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null; }
done
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=ON >/dev/null
cmake --build "$build" --target xls_load >/dev/null
book="$build/book_$rows.xls"
if [ ! -f "$book" ]; then
    command -v soffice >/dev/null || {
        echo "LibreOffice (libreoffice-calc-nogui) is needed once to make $book" >&2
        exit 1
    }
    gcc -O2 -o "$build/genbook" "$root/../shared/bench/genbook.c" -lxlsxwriter
    "$build/genbook" "$build/book_$rows.xlsx" "$rows" 1
    soffice -env:UserInstallation="file://$build/lo_profile" --headless --convert-to xls \
        --outdir "$build" "$build/book_$rows.xlsx" >/dev/null 2>&1
fi
tool="$build/bench/xls_load"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
now() { date +%s.%N; }
ours=999999 theirs=999999
for i in 1 2 3; do
    rm -f "$out/book.csv"
    t0=$(now); ogr2ogr -f CSV "$out/book.csv" "$book" >/dev/null 2>&1; t1=$(now)
    theirs=$(awk -v a="$t0" -v b="$t1" -v m="$theirs" 'BEGIN { d = b - a; print (d < m ? d : m) }')
    t0=$(now); "$tool" "$book" >/dev/null; t1=$(now)
    ours=$(awk -v a="$t0" -v b="$t1" -v m="$ours" 'BEGIN { d = b - a; print (d < m ? d : m) }')
done
rss=$( { /usr/bin/time -f %M "$tool" "$book" >/dev/null; } 2>&1 | tail -n1)
echo "book: $(ls -l "$book" | awk '{print $5}') bytes; $("$tool" "$book")"
awk -v o="$ours" -v g="$theirs" -v r="$rss" 'BEGIN {
    printf "ogr2ogr -f CSV: %.3f s   load into the model: %.3f s   ratio: %.2f   peak RSS: %d KB\n", g, o, o / g, r }'
