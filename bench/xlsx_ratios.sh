#!/bin/sh
# The inflation ratios of real workbooks next to the reader's limit: every .xlsx/.xlsm of the
# corpus and the generated ROWS-row workbook, each with its most inflating entry, then the
# highest ratio and the margin below the limit. Usage: bench/xlsx_ratios.sh [ROWS]
# (default 1000000)
set -eu
rows=${1:-1000000}
. "$(dirname "$0")/common.sh"
bench_setup libxlsxwriter-dev
bench_build xlsx_ratios
book=$(bench_book "$rows")
"$build/bench/xlsx_ratios" "$root"/../shared/corpus/xlsx/* "$book"
