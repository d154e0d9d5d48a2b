// bench_dbf_index.cpp — the production index at a million records of a FoxPro 2 table (CDX)
// and a dBase IV table (MDX): appending the records with two tags kept current (a numeric key
// in random order and a text key), next to appending them to the same table without an index;
// then an SQL query for one key value through the provider "DBF", searched in the index
// (IndexOnReading ikNative) next to a scan of the table (ikLocal). The folder is
// QUILLMOOR_BENCH_DIR or /tmp. The ratios to watch: indexed over plain append, and scan over
// index search.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UDBFConnection.h"
#include "UDBFDBase.h"
#include "UDacProviders.h"
#include "UDrvRecordSet.h"

namespace {

constexpr int kRecords = 1000000;

std::string Folder(const std::string& name) {
    const char* env = std::getenv("QUILLMOOR_BENCH_DIR");
    std::string folder = std::string(env && *env ? env : "/tmp") + "/quillmoor_bench_index/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TTableMembers Structure(bool indexed) {
    const struct { const char* name; const char* type; } cols[] = {
        {"ID", "numeric(10)"}, {"NAME", "char(30)"}, {"CITY", "char(20)"}, {"AMOUNT", "numeric(12,2)"},
    };
    TTableMembers m;
    for (const auto& c : cols) {
        TColumnInfo info;
        info.Name = c.name;
        info.TypeName = c.type;
        m.Columns.push_back(info);
    }
    if (indexed) {
        // A key of two fields gives each field a tag.
        TConstraintInfo key;
        key.Kind = ckIndex;
        key.Name = "ID";
        key.Columns = {{0, "ID", false}, {1, "NAME", false}};
        m.Constraints.push_back(key);
    }
    return m;
}

// The i-th record: IDs are a permutation of 0..kRecords-1, so keys arrive in random order.
std::vector<TVirtualValue> Row(int i) {
    const int64_t id = int64_t(i) * 7919 % kRecords;
    return {TVirtualValue::MakeInteger(id),
            TVirtualValue::MakeText(std::string("Customer ").append(std::to_string(id * 31 % 100003))),
            TVirtualValue::MakeText(i % 3 ? "Amsterdam" : "Rotterdam"), TVirtualValue::MakeFloat(i * 0.37)};
}

void Append(TDBFFormat format, const std::string& folder, bool indexed) {
    auto t = TDBFDBase::GetFileClass(format)(folder, "t");
    t->CreateTable(folder, "t", Structure(indexed));
    t->Prepare();
    t->Open(false, false);
    for (int i = 0; i < kRecords; ++i) {
        std::vector<TVirtualValue> values = Row(i);
        t->InsertRecord(values);
    }
    t->Close();
}

void BM_Append(benchmark::State& state, TDBFFormat format, bool indexed) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = Folder(std::string(DBFFormatName(format)) + (indexed ? "_indexed" : "_plain"));
        state.ResumeTiming();
        Append(format, folder, indexed);
    }
    state.counters["per_row"] = benchmark::Counter(double(kRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

// The folder of the indexed table the queries read, made once.
const std::string& QueryTable(TDBFFormat format) {
    static std::string folders[2];
    std::string& folder = folders[format == dfFoxPro2 ? 0 : 1];
    if (folder.empty()) {
        folder = Folder(std::string(DBFFormatName(format)) + "_query");
        Append(format, folder, true);
    }
    return folder;
}

void BM_Query(benchmark::State& state, TDBFFormat format, const char* indexOnReading) {
    const std::string& folder = QueryTable(format);
    RegisterDBFProvider();
    auto c = TDacProviders::CreateConnection("DBF");
    c->SetSpecificOption("Database", folder + "/");
    c->SetSpecificOption("Direct", "True");
    c->SetSpecificOption("DBFFormat", format == dfFoxPro2 ? "dfFoxPro2" : "dfdBaseIV");
    c->SetSpecificOption("IndexOnReading", indexOnReading);
    c->Connect("");
    auto query = [&](int64_t id) {
        auto rs = c->CreateRecordSet();
        rs->SetSQL("SELECT NAME FROM t WHERE ID = " + std::to_string(id));
        rs->Open();
        TMemData data;
        rs->ReadAll(data);
        rs->Close();
        return data.Rows.size();
    };
    // The first search of a file's version walks the tag once to learn whether it can be
    // trusted (kept for the process); the loop times the searches after it.
    query(0);
    int64_t id = 12345;
    for (auto _ : state) {
        if (query(id) != 1) state.SkipWithError("the query did not find its one row");
        id = (id + 99991) % kRecords;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Append, FoxPro2_plain, dfFoxPro2, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Append, FoxPro2_two_tags, dfFoxPro2, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Append, dBaseIV_plain, dfdBaseIV, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Append, dBaseIV_two_tags, dfdBaseIV, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Query, FoxPro2_scan, dfFoxPro2, "ikLocal")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Query, FoxPro2_index, dfFoxPro2, "ikNative")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Query, dBaseIV_scan, dfdBaseIV, "ikLocal")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Query, dBaseIV_index, dfdBaseIV, "ikNative")->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
