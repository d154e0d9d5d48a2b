#!/bin/sh
# Installs what is missing, builds the Release configuration and runs quillmoor with the
# arguments given.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target quillmoor
exec "$root/build/release/app/quillmoor" "$@"
