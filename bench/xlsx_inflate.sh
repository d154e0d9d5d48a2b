#!/bin/sh
# Inflates and tokenises the sheet part of a generated 1,000,000-row workbook and compares the
# time with `unzip -p BOOK PART | wc -c` in the same run (best of three each), and reports the
# peak resident size of our run. Usage: bench/xlsx_inflate.sh [ROWS]   (default 1000000)
set -eu
rows=${1:-1000000}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
for p in libxlsxwriter-dev unzip time; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null; }
done
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=ON >/dev/null
cmake --build "$build" --target xlsx_tokenize >/dev/null
book="$build/book_$rows.xlsx"
if [ ! -f "$book" ]; then
    gcc -O2 -o "$build/genbook" "$root/../shared/bench/genbook.c" -lxlsxwriter
    "$build/genbook" "$book" "$rows" 1
fi
part=xl/worksheets/sheet1.xml
tool="$build/bench/xlsx_tokenize"
now() { date +%s.%N; }
ours=999999 theirs=999999
for i in 1 2 3; do
    t0=$(now); unzip -p "$book" "$part" | wc -c >/dev/null; t1=$(now)
    theirs=$(awk -v a="$t0" -v b="$t1" -v m="$theirs" 'BEGIN { d = b - a; print (d < m ? d : m) }')
    t0=$(now); "$tool" "$book" "$part" >/dev/null; t1=$(now)
    ours=$(awk -v a="$t0" -v b="$t1" -v m="$ours" 'BEGIN { d = b - a; print (d < m ? d : m) }')
done
rss=$( { /usr/bin/time -f %M "$tool" "$book" "$part" >/dev/null; } 2>&1 | tail -n1)
echo "part: $("$tool" "$book" "$part")"
awk -v o="$ours" -v u="$theirs" -v r="$rss" 'BEGIN {
    printf "unzip -p | wc -c: %.3f s   inflate+tokenise: %.3f s   ratio: %.2f (target <= 1.5)   peak RSS: %d KB\n", u, o, o / u, r }'
