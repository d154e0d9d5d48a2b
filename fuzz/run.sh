#!/bin/sh
# Builds one fuzz target with clang's libFuzzer and fuzzes it for a bounded time.
# Usage: fuzz/run.sh TARGET SECONDS [SEED_DIR...]   (TARGET as in fuzz/CMakeLists.txt, e.g. zip)
# Without SEED_DIR the target's own seeds in fuzz/seeds/TARGET are used, when it has any.
# Seeds are copied into a private corpus under build/fuzz: libFuzzer writes new inputs into its
# first corpus folder, and the shared corpus must never receive them. A crash, a sanitizer
# report (UBSan's included: the build stops at the first one) or a timeout leaves its input in
# fuzz/regressions/TARGET, which CTest then replays; commit it with the fix.
# An input that runs longer than 25 seconds counts as a hang (and none below that as slow: on a
# busy machine short stalls would leave false findings).
set -eu
target=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
command -v clang++ >/dev/null || { apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev; }
export CCACHE_BASEDIR="$root"
# -O1, as the test build: unoptimised sanitized code runs several times slower.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DQUILLMOOR_TESTS=ON -DQUILLMOOR_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target "fuzz_$target"
mkdir -p "$build/corpus_$target" "$root/fuzz/regressions/$target"
shift 2 2>/dev/null || shift $#
[ "$#" -gt 0 ] || [ ! -d "$root/fuzz/seeds/$target" ] || set -- "$root/fuzz/seeds/$target"
for seeds in "$@"; do cp -r "$seeds"/. "$build/corpus_$target"/; done
"$build/fuzz/fuzz_$target" -timeout=25 -report_slow_units=25 -max_total_time="$seconds" \
    -artifact_prefix="$root/fuzz/regressions/$target/" "$build/corpus_$target"
