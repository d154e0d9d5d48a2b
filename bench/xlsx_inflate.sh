#!/bin/sh
# Inflates and tokenises the sheet part of a generated 1,000,000-row workbook and compares the
# time with `unzip -p BOOK PART | wc -c` in the same run. Memory: peak resident size of both.
# Usage: bench/xlsx_inflate.sh [ROWS]   (default 1000000; the workbook is made once)
set -eu
rows=${1:-1000000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=ON >/dev/null
cmake --build "$build" --target xlsx_tokenize >/dev/null
book="$build/book_$rows.xlsx"
if [ ! -f "$book" ]; then
    gcc -O2 -o "$build/genbook" "$root/../shared/bench/genbook.c" -lxlsxwriter
    "$build/genbook" "$book" "$rows" 1
fi
part=xl/worksheets/sheet1.xml
now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n1; }
ours="" theirs=""
for i in 1 2 3; do
    t0=$(now); unzip -p "$book" "$part" | wc -c >/dev/null; t1=$(now)
    theirs="$theirs $(echo "$t1 - $t0" | bc)"
    t0=$(now); "$build/bench/xlsx_tokenize" "$book" "$part" >/dev/null; t1=$(now)
    ours="$ours $(echo "$t1 - $t0" | bc)"
done
o=$(best $ours); u=$(best $theirs)
rss=$( { /usr/bin/time -f %M "$build/bench/xlsx_tokenize" "$book" "$part" >/dev/null; } 2>&1 | tail -n1)
echo "part: $("$build/bench/xlsx_tokenize" "$book" "$part")"
echo "unzip -p | wc -c: ${u}s   inflate+tokenise: ${o}s   ratio: $(echo "scale=2; $o / $u" | bc)   peak RSS: ${rss} KB"
