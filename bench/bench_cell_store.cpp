// The cell store under the load of a large sheet: 1,000,000 rows × 10 typed columns (numbers
// of three storage kinds, shared strings, booleans, blanks) stored row by row, then read back
// by iteration and by lookup. Reports nanoseconds per cell and bytes per cell: the store's own
// buffers and the growth of the process's peak memory (VmHWM).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "UXLSCellMMU.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 10;
constexpr double kCells = double(kRows) * kCols;
constexpr int kStrings = 50000;

// Peak resident memory of the process in bytes (VmHWM of /proc/self/status).
double PeakBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb * 1024;
}

struct TWorkbook {
    TXc12DataStyleSheet styles;
    TXc12DataSST sst{&styles};
    TXLSCellMMU cells{0, &sst, &styles};
    TWorkbook() {
        for (int i = 0; i < 4; ++i) styles.AssignDefaultParts(*styles.XFs().Add());
        for (int i = 0; i < kStrings; ++i) sst.AppendString("text value " + std::to_string(i));
        sst.AfterLoad();
    }
};

// One row of the sheet, as a reader would store it.
void StoreRow(TWorkbook& wb, int row, const std::string* labels) {
    TXLSCellMMU& c = wb.cells;
    c.StoreFloat(0, row, row, 0);                          // integer
    c.StoreFloat(1, row, row * 0.25, 1);                   // two decimals, formatted
    c.StoreFloat(2, row, row * 1.1 + 0.123456789, 0);      // full double
    c.StoreFloat(3, row, row % 100, 0);                    // small integer
    c.StoreSSTIndex(4, row, row % kStrings, 0);            // shared strings by index
    c.StoreSSTIndex(5, row, (row * 7) % kStrings, 2);
    c.StoreString(6, row, labels[row % 1000], 0);          // text found in the table
    c.StoreBoolean(7, row, row & 1, 0);
    c.StoreBoolean(8, row, row % 3 == 0, 3);
    c.StoreBlank(9, row, 0);
}

std::unique_ptr<std::string[]> Labels() {
    std::unique_ptr<std::string[]> labels(new std::string[1000]);
    for (int i = 0; i < 1000; ++i) labels[i] = "label " + std::to_string(i);
    return labels;
}

std::unique_ptr<TWorkbook> Filled() {
    auto wb = std::make_unique<TWorkbook>();
    const auto labels = Labels();
    for (int row = 0; row < kRows; ++row) StoreRow(*wb, row, labels.get());
    return wb;
}

void BM_StoreCells(benchmark::State& state) {
    const auto labels = Labels();
    for (auto _ : state) {
        state.PauseTiming();
        const double peakBefore = PeakBytes();
        auto wb = std::make_unique<TWorkbook>();
        state.ResumeTiming();
        for (int row = 0; row < kRows; ++row) StoreRow(*wb, row, labels.get());
        state.PauseTiming();
        state.counters["store_bytes_per_cell"] = double(wb->cells.MemoryUsed()) / kCells;
        state.counters["peak_bytes_per_cell"] = (PeakBytes() - peakBefore) / kCells;
        wb.reset();
        state.ResumeTiming();
    }
    state.counters["ns_per_cell"] = benchmark::Counter(double(state.iterations()) * kCells,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IterateCells(benchmark::State& state) {
    const auto wb = Filled();
    TXLSCellMMU& c = wb->cells;
    for (auto _ : state) {
        double sum = 0;
        size_t count = 0, text = 0;
        c.BeginIterate(0);
        do {
            while (c.IterateNextCell()) {
                const TXLSCellLocator& cell = c.IterCell();
                switch (c.GetCellType(cell)) {
                case xctFloat: sum += c.GetFloat(cell); break;
                case xctString: text += c.GetStringView(cell).size(); break;
                case xctBoolean: sum += c.GetBoolean(cell); break;
                default: break;
                }
                ++count;
            }
        } while (c.IterateNextRow());
        if (count != size_t(kCells)) state.SkipWithError("iteration lost cells");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.counters["ns_per_cell"] = benchmark::Counter(double(state.iterations()) * kCells,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LocateCells(benchmark::State& state) {
    const auto wb = Filled();
    TXLSCellMMU& c = wb->cells;
    for (auto _ : state) {
        double sum = 0;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                TXLSCellLocator cell;
                if (c.LocateCell(col, row, cell)) sum += c.GetFloat(cell) + c.GetStyle(cell);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_cell"] = benchmark::Counter(double(state.iterations()) * kCells,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_StoreCells)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IterateCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LocateCells)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
