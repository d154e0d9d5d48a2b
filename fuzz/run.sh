#!/bin/sh
# Builds one fuzz target with clang's libFuzzer and fuzzes it for a bounded time.
# Usage: fuzz/run.sh TARGET SECONDS [SEED_DIR...]   (TARGET as in fuzz/CMakeLists.txt, e.g. zip)
# Seeds are copied into a private corpus under build/fuzz: libFuzzer writes new inputs into its
# first corpus folder, and the shared corpus must never receive them.
set -eu
target=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
command -v clang++ >/dev/null || { apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQUILLMOOR_TESTS=ON -DQUILLMOOR_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target "fuzz_$target"
mkdir -p "$build/corpus_$target" "$root/fuzz/regressions/$target"
shift 2 2>/dev/null || shift $#
for seeds in "$@"; do cp -r "$seeds"/. "$build/corpus_$target"/; done
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$root/fuzz/regressions/$target/" \
    "$build/corpus_$target"
