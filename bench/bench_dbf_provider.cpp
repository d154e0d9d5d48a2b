// bench_dbf_provider.cpp — 1,000,000 rows of ten columns into a new dBase III table through
// the provider "DBF" (CREATE TABLE, then a prepared INSERT with parameter arrays), next to
// appending the same records directly through the table-file object in the same run. The
// folder is QUILLMOOR_BENCH_DIR or /tmp. One row in kMemoEvery carries a memo text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UDBFConnection.h"
#include "UDBFDBase.h"
#include "UDacProviders.h"
#include "UDrvCommand.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kBatch = 10000;  // rows per parameter array
constexpr int kPool = 997;     // distinct rows, cycled
constexpr int kMemoEvery = 100;

const char* const kColumns =
    "ID NUMERIC(10), NAME CHAR(30), CITY CHAR(20), AMOUNT NUMERIC(12, 2), QTY NUMERIC(8), ORDERED DATE, "
    "SHIPPED DATE, PAID LOGICAL, CODE CHAR(10), NOTES MEMO";
const char* const kMemo = "A memo text of a few words, written now and then.";

std::string Folder(const char* sub) {
    const char* env = std::getenv("QUILLMOOR_BENCH_DIR");
    std::string folder = std::string(env && *env ? env : "/tmp") + "/" + sub;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string Date(int i) { return "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10); }
std::string Date2(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "2023-%02d-%02d", 1 + i % 12, 1 + i % 28);
    return b;
}

// The values of row r as the provider receives them.
TDacValue Param(size_t p, int r) {
    const int i = r % kPool;
    switch (p) {
    case 0: return TDacValue::FromInt(i);
    case 1: return TDacValue::FromString("Customer name " + std::to_string(i * 7919 % 100000));
    case 2: return TDacValue::FromString(i % 3 ? "Amsterdam" : "Z\xC3\xBCrich");
    case 3: return TDacValue::FromFloat(i * 12.37 - 500);
    case 4: return TDacValue::FromInt(i % 250);
    case 5: return TDacValue::FromString(Date(i));
    case 6: return TDacValue::FromString(Date2(i));
    case 7: return TDacValue::FromBool(i % 2 == 0);
    case 8: return TDacValue::FromString("C" + std::to_string(i));
    default: return r % kMemoEvery == 0 ? TDacValue::FromString(kMemo) : TDacValue::Null();
    }
}

void BM_ProviderInsert(benchmark::State& state) {
    RegisterDBFProvider();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = Folder("quillmoor_bench_dbf_sql");
        auto c = TDacProviders::CreateConnection("DBF");
        c->SetSpecificOption("Database", folder);
        c->SetSpecificOption("Direct", "True");
        c->SetSpecificOption("DBFFormat", "dfdBaseIII");
        c->SetSpecificOption("IgnoreDataErrors", "True");
        c->SetSpecificOption("IgnoreMetadataErrors", "True");
        c->Connect("");
        auto cmd = c->CreateCommand();
        cmd->SetSQL("INSERT INTO bench (ID, NAME, CITY, AMOUNT, QTY, ORDERED, SHIPPED, PAID, CODE, NOTES) "
                    "VALUES (:ID, :NAME, :CITY, :AMOUNT, :QTY, :ORDERED, :SHIPPED, :PAID, :CODE, :NOTES)");
        for (size_t p = 0; p < cmd->Params().Count(); ++p) cmd->Params()[p].SetArraySize(kBatch);
        state.ResumeTiming();
        c->ExecuteSQL(std::string("CREATE TABLE bench (") + kColumns + ")");
        cmd->Prepare();
        for (int done = 0; done < kRows; done += kBatch) {
            for (size_t p = 0; p < cmd->Params().Count(); ++p)
                for (int r = 0; r < kBatch; ++r) cmd->Params()[p].SetValue(size_t(r), Param(p, done + r));
            cmd->ExecuteBatch(kBatch, 0);
        }
        cmd->Unprepare();
        cmd.reset();
        c->Disconnect();
    }
    state.counters["rows"] = kRows;
}

void BM_DirectAppend(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = Folder("quillmoor_bench_dbf_direct");
        TTableMembers members;
        const struct { const char* name; const char* type; } cols[] = {
            {"ID", "numeric(10)"}, {"NAME", "char(30)"}, {"CITY", "char(20)"}, {"AMOUNT", "numeric(12,2)"},
            {"QTY", "numeric(8)"}, {"ORDERED", "date"},  {"SHIPPED", "date"},  {"PAID", "logical"},
            {"CODE", "char(10)"},  {"NOTES", "memo"}};
        for (const auto& col : cols) {
            TColumnInfo info;
            info.Name = col.name;
            info.TypeName = col.type;
            members.Columns.push_back(info);
        }
        state.ResumeTiming();
        TDBFDBase table(folder, "bench.dbf");
        table.CreateTable(folder, "bench.dbf", members);
        table.Prepare();
        table.Open(false, false);
        std::vector<TVirtualValue> row(10);
        for (int r = 0; r < kRows; ++r) {
            // The values built per row, as the SQL road builds them from its parameters.
            const int i = r % kPool;
            row[0] = TVirtualValue::MakeInteger(i);
            row[1] = TVirtualValue::MakeText("Customer name " + std::to_string(i * 7919 % 100000));
            row[2] = TVirtualValue::MakeText(i % 3 ? "Amsterdam" : "Z\xC3\xBCrich");
            row[3] = TVirtualValue::MakeFloat(i * 12.37 - 500);
            row[4] = TVirtualValue::MakeInteger(i % 250);
            row[5] = TVirtualValue::MakeText(Date(i));
            row[6] = TVirtualValue::MakeText(Date2(i));
            row[7] = TVirtualValue::MakeBoolean(i % 2 == 0);
            row[8] = TVirtualValue::MakeText("C" + std::to_string(i));
            row[9] = r % kMemoEvery == 0 ? TVirtualValue::MakeText(kMemo) : TVirtualValue();
            table.InsertRecord(row);
        }
        table.Close();
    }
    state.counters["rows"] = kRows;
}

}  // namespace

BENCHMARK(BM_DirectAppend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProviderInsert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
