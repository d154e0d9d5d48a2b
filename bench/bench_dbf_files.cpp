// bench_dbf_files.cpp — appends a million records of ten fields (C, N, D, L, M) to a new
// dBase III table and reads them back, next to a plain sequential write of as many bytes in
// the same run. Throughput counts record bytes (bytes_per_second). The folder is
// QUILLMOOR_BENCH_DIR or /tmp. One record in kMemoEvery carries a memo text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UDBFDBase.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kMemoEvery = 100;
constexpr int kPool = 997;  // distinct rows, cycled

std::string Folder() {
    const char* env = std::getenv("QUILLMOOR_BENCH_DIR");
    std::string folder = std::string(env && *env ? env : "/tmp") + "/quillmoor_bench_dbf";
    std::filesystem::create_directories(folder);
    return folder;
}

TTableMembers Structure() {
    const struct { const char* name; const char* type; } cols[] = {
        {"ID", "numeric(10)"},   {"NAME", "char(30)"},      {"CITY", "char(20)"}, {"AMOUNT", "numeric(12,2)"},
        {"QTY", "numeric(8)"},   {"ORDERED", "date"},       {"SHIPPED", "date"},  {"PAID", "logical"},
        {"CODE", "char(10)"},    {"NOTES", "memo"},
    };
    TTableMembers m;
    for (const auto& c : cols) {
        TColumnInfo info;
        info.Name = c.name;
        info.TypeName = c.type;
        m.Columns.push_back(info);
    }
    return m;
}

std::vector<std::vector<TVirtualValue>> Rows() {
    std::vector<std::vector<TVirtualValue>> rows;
    for (int i = 0; i < kPool; ++i) {
        rows.push_back({
            TVirtualValue::MakeInteger(i),
            TVirtualValue::MakeText(std::string("Customer name ").append(std::to_string(i * 7919 % 100000))),
            TVirtualValue::MakeText(i % 3 ? "Amsterdam" : "Zürich"),
            TVirtualValue::MakeFloat(i * 12.37 - 500),
            TVirtualValue::MakeInteger(i % 250),
            TVirtualValue::MakeText(std::string("2024-0").append(std::to_string(1 + i % 9)).append("-1").append(std::to_string(i % 10))),
            TVirtualValue::MakeDate(EncodeDate(2023, 1 + i % 12, 1 + i % 28)),
            TVirtualValue::MakeBoolean(i % 2 == 0),
            TVirtualValue::MakeText(std::string("C").append(std::to_string(i))),
            TVirtualValue(),
        });
    }
    return rows;
}

uint64_t g_recordBytes = 0;

void BM_DbfAppend(benchmark::State& state) {
    const std::string folder = Folder();
    auto rows = Rows();
    const TVirtualValue memo = TVirtualValue::MakeText("A memo text of a few words, written now and then.");
    for (auto _ : state) {
        TDBFDBase table(folder, "bench.dbf");
        table.CreateTable(folder, "bench.dbf", Structure());
        table.Prepare();
        table.Open(false, false);
        for (int i = 0; i < kRecords; ++i) {
            auto& row = rows[size_t(i % kPool)];
            row[9] = i % kMemoEvery == 0 ? memo : TVirtualValue();
            table.InsertRecord(row);
        }
        table.Close();
        g_recordBytes = uint64_t(kRecords) * table.CurrentRecordBuffer().size();
    }
    state.SetBytesProcessed(int64_t(g_recordBytes) * state.iterations());
    state.counters["records"] = kRecords;
}

void BM_DbfReadBack(benchmark::State& state) {
    const std::string folder = Folder();
    int64_t checksum = 0;
    for (auto _ : state) {
        TDBFDBase table(folder, "bench.dbf");
        table.Prepare();
        table.Open(true, false);
        for (table.First(); !table.Eof(); table.Next()) {
            table.ReadRecord();
            for (int f = 0; f < table.FieldCount(); ++f) {
                const TFieldVariant v = table.GetFieldValue(f);
                checksum += v.Kind();
            }
        }
        g_recordBytes = uint64_t(table.GetRecordCount()) * table.CurrentRecordBuffer().size();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(int64_t(g_recordBytes) * state.iterations());
}

// The same number of bytes written sequentially in 1 MB blocks: the disk's own pace.
void BM_PlainSequentialWrite(benchmark::State& state) {
    const std::string path = Folder() + "/plain.bin";
    std::vector<char> block(1 << 20, ' ');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        uint64_t left = g_recordBytes;
        while (left > 0) {
            const size_t n = left < block.size() ? size_t(left) : block.size();
            if (::write(fd, block.data(), n) != ssize_t(n)) state.SkipWithError("write failed");
            left -= n;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(int64_t(g_recordBytes) * state.iterations());
}

}  // namespace

BENCHMARK(BM_DbfAppend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DbfReadBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSequentialWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
