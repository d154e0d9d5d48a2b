#!/bin/sh
# Builds one fuzz target with clang's libFuzzer and fuzzes it for a bounded time.
# Usage: fuzz/run.sh TARGET SECONDS   (TARGET as in fuzz/CMakeLists.txt, e.g. zip)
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
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$root/fuzz/regressions/$target/" \
    "$build/corpus_$target"
