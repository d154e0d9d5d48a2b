#!/bin/sh
# Installs what is missing, builds the Release configuration and runs quillmoor with the
# arguments given. Without arguments it runs the orders example instead: it writes the
# workbook, the table script and the session into build/example/ (once), makes the empty
# dBase III table afresh from the script, converts the workbook into it and says where the
# table is and how many rows it holds.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target quillmoor
exe="$root/build/release/app/quillmoor"
[ "$#" -gt 0 ] && exec "$exe" "$@"

out="$root/build/example"
[ -f "$out/orders.xlf" ] || /usr/bin/python3 "$root/examples/orders/make_orders.py" "$out"
# A new empty table each time, so that the rows shown are this run's.
mkdir -p "$out/dbf"
rm -f "$out"/dbf/*
"$exe" dbf_database="$out/dbf" dbf_format=dfdBaseIII dest_sql="$out/create.sql" logfile="$out/create.log" ||
    { echo "Creating the table failed; see $out/create.log" >&2; exit 1; }
table=$(find "$out/dbf" -maxdepth 1 -iname orders.dbf | head -n 1)
rc=0
"$exe" session="$out/orders.xlf" logfile="$out/run.log" || rc=$?
# A DBF header holds the record count as a 32-bit little-endian number at byte 4.
rows=$(od -An -tu4 -j4 -N4 "$table" | tr -d ' ')
echo "Table: $table ($rows rows)"
echo "Run log: $out/run.log"
[ ! -f "$out/orders_bad.csv" ] || echo "Rejected rows: $out/orders_bad.csv"
exit "$rc"
