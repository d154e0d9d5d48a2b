# Shared set-up of the whole-program benchmarks; sourced by bench/*.sh after `set -eu`.
# bench_setup PACKAGE...  installs what is missing and configures the Release bench tree.
# bench_build TARGET      builds one target of it.
# bench_book ROWS         writes the genbook workbook of ROWS x 10 columns (seed 1) once and
#                         prints its path; a changed generator writes a new one, so that no
#                         run times a book left over from an older generator.
# now / best T0 T1 MIN    a time stamp, and the smaller of MIN and T1 - T0.
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"

bench_setup() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null; }
    done
    "$root/scripts/deps.sh"
    export CCACHE_BASEDIR="$root"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=ON >/dev/null
}

bench_build() { cmake --build "$build" --target "$1" >/dev/null; }

bench_book() {
    _gen="$root/../shared/bench/genbook.c"
    _xlsx="$build/book_$1_$(md5sum <"$_gen" | cut -c1-8).xlsx"
    if [ ! -f "$_xlsx" ]; then
        gcc -O2 -o "$build/genbook" "$_gen" -lxlsxwriter
        "$build/genbook" "$_xlsx" "$1" 1 >/dev/null
    fi
    echo "$_xlsx"
}

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { d = b - a; print (d < m ? d : m) }'; }
