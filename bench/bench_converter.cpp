// The converter's record loop: 1,000,000 rows × 10 columns from an in-memory reader into a
// writer that does nothing. BM_ConverterLoop runs the real item (prepare, open, loop, end);
// BM_BareCalls makes the same reader and writer calls in a plain loop. Their difference is
// the loop's own cost per row; "allocs/row" counts heap allocations during the run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "UConvertItem.h"
#include "UConvertOptions.h"
#include "UDestOptions.h"
#include "UGridDataConverter.h"
#include "ULog.h"
#include "USourceOptions.h"

namespace {

std::atomic<long> gAllocations{0};

constexpr int kRows = 1000000;
constexpr int kColumns = 10;

// Typed texts of the kind a sheet gives: numbers, dates, short names.
const char* const kCells[kColumns] = {"104217", "Harbour Lane 12", "2024-03-17", "1234.50", "N",
                                      "ACME Ltd",  "0.0725",          "17:45:00",   "EUR",    "3"};

class TMemoryReader : public TDataReader {
public:
    void Open() override { recNo_ = 1; }
    void Close() override {}
    void GotoIndex(int index) override { recNo_ = index; }
    bool HasNext() override { return recNo_ <= kRows; }
    void Next() override { ++recNo_; }
    std::string GetFieldName(int index) override { return "F" + std::to_string(index + 1); }
    std::string GetValue(int index) override { return kCells[index]; }
    int GetRecordCount() override { return kRows; }
    int GetFieldCount() override { return kColumns; }
    std::string GetSourceDescription() override { return "From Memory"; }
    std::string GetBadFileName() override { return "/nonexistent/bad.csv"; }
};

class TNullWriter : public TDataWriter {
public:
    TStringList Names;
    size_t Bytes = 0;
    const TStringList& GetFieldNames() override { return Names; }
    void SetValue(int, const std::string& text) override { Bytes += text.size(); }
    bool NeedSourceTableStruct() override { return false; }
};

class TMemorySourceOptions : public TSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return std::make_unique<TMemoryReader>(); }
    void PrepareDataReader() override {}
    std::string GetSourceDescription() override { return "memory"; }
    std::string GetSourceItemName() override { return "memory"; }
    void SetSourceItem(const std::string&) override {}
    void SetSourceProperty(const std::string&, const std::string&) override {}
    std::string GetSourceProperty(const std::string&) override { return ""; }
};

class TNullDestOptions : public TDestOptions {
public:
    void CreateDataWriters() override {}
    void PrepareDataWriter() override {
        auto writer = std::make_unique<TNullWriter>();
        for (int i = 0; i < kColumns; ++i) writer->Names.Add("F" + std::to_string(i + 1));
        SetDataWriter(std::move(writer));
    }
    void RefreshAfterNTo1First(const TStringList&) override {}
    std::string GetTargetDescription() override { return "null"; }
    std::string GetTargetName() override { return "null"; }
    void AddDefaultFields() override {}
    void SaveToFile(const std::string&, const std::string&) override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool SameAs(TDataConvertModel&) override { return true; }
};

}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_ConverterLoop(benchmark::State& state) {
    TMemorySourceOptions source;
    TNullDestOptions dest;
    TConvertMiscOptions misc;
    TConvertItem item;
    item.SetOptions(nullptr, &source, &dest, nullptr, &misc);
    TGridDataConverter converter;
    converter.SetConvertItem(&item);
    long allocations = 0;
    for (auto _ : state) {
        converter.BeginRun();
        const long before = gAllocations.load();
        converter.Execute();
        allocations += gAllocations.load() - before;
        if (converter.Status().RowsDone != kRows) state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ns/row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/row"] = double(allocations) / (double(state.iterations()) * kRows);
}
BENCHMARK(BM_ConverterLoop)->Unit(benchmark::kMillisecond);

static void BM_BareCalls(benchmark::State& state) {
    TMemoryReader reader;
    TNullWriter writer;
    for (int i = 0; i < kColumns; ++i) writer.Names.Add("F");
    TDataReader* r = &reader;
    TDataWriter* w = &writer;
    // Hidden from the optimiser, so the calls stay virtual as they are in the converter.
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(w);
    std::string value;
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        r->Open();
        r->GotoIndex(1);
        while (r->HasNext()) {
            w->NewRecord();
            for (int i = 0; i < kColumns; ++i) {
                value = r->FilteredValue(i);
                w->SetValue(i, value);
            }
            w->Write();
            r->Next();
        }
        allocations += gAllocations.load() - before;
    }
    benchmark::DoNotOptimize(writer.Bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ns/row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/row"] = double(allocations) / (double(state.iterations()) * kRows);
}
BENCHMARK(BM_BareCalls)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
