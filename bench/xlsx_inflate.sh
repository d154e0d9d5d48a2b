#!/bin/sh
# Inflates and tokenises the sheet part of a generated 1,000,000-row workbook and compares the
# time with `unzip -p BOOK PART | wc -c` in the same run (best of three each), and reports the
# peak resident size of our run. Usage: bench/xlsx_inflate.sh [ROWS]   (default 1000000)
set -eu
rows=${1:-1000000}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev unzip time
bench_build xlsx_tokenize
book=$(bench_book "$rows")
part=xl/worksheets/sheet1.xml
tool="$build/bench/xlsx_tokenize"
ours=999999 theirs=999999
for i in 1 2 3; do
    t0=$(now); unzip -p "$book" "$part" | wc -c >/dev/null; t1=$(now)
    theirs=$(best "$t0" "$t1" "$theirs")
    t0=$(now); "$tool" "$book" "$part" >/dev/null; t1=$(now)
    ours=$(best "$t0" "$t1" "$ours")
done
rss=$( { /usr/bin/time -f %M "$tool" "$book" "$part" >/dev/null; } 2>&1 | tail -n1)
echo "part: $("$tool" "$book" "$part")"
awk -v o="$ours" -v u="$theirs" -v r="$rss" 'BEGIN {
    printf "unzip -p | wc -c: %.3f s   inflate+tokenise: %.3f s   ratio: %.2f (target <= 1.5)   peak RSS: %d KB\n", u, o, o / u, r }'
