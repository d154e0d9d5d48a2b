// bench_virtual_insert.cpp — the SQL bridge to record sources: a prepared INSERT with
// parameter arrays puts 1,000,000 rows of ten columns into a virtual table whose record
// source only counts them. Next to it in the same run: the same rows into an ordinary
// in-memory SQLite table, and the same statement bound and stepped without inserting
// (binding alone), and the module's update callback called directly (the bridge alone).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "UDrvVirtualConnection.h"
#include "UDrvVirtualData.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kBatch = 10000;   // rows per parameter array
constexpr int kPool = 997;      // distinct rows, cycled

namespace T = VirtualDataType;

TVirtualFieldDesc Field(const char* name, uint16_t type, uint16_t length = 0, uint16_t scale = 0) {
    TVirtualFieldDesc f;
    f.Name = name;
    f.DataType = type;
    f.Length = length;
    f.Scale = scale;
    return f;
}

// A record source that takes every insert and keeps only a count and a checksum.
class TCountingData : public TVirtualData {
public:
    int64_t Count = 0;
    size_t Bytes = 0;

    void DescribeFields(const std::vector<std::string>&) override {
        fields_ = {Field("ID", T::Int32),         Field("NAME", T::String, 30), Field("CITY", T::String, 20),
                   Field("AMOUNT", T::Float, 12, 2), Field("QTY", T::Int32),  Field("ORDERED", T::Date),
                   Field("SHIPPED", T::DateTime),  Field("PAID", T::Boolean), Field("CODE", T::String, 10),
                   Field("NOTES", T::Memo)};
    }
    void Next() override {}
    bool Eof(const TVirtualConstraint&) override { return true; }
    bool Active() const override { return true; }
    int64_t GetBookmark() override { return Count; }
    void GotoBookmark(int64_t) override {}
    int64_t GetRecordCount() override { return Count; }
    bool GetFieldNull(int) override { return true; }
    TFieldVariant GetFieldValue(int) override { return TFieldVariant(); }
    void EditRecord(const std::vector<TVirtualValue>&) override {}
    void InsertRecord(const std::vector<TVirtualValue>& values) override {
        ++Count;
        for (const auto& v : values) Bytes += v.ValueType;
    }
    void DeleteRecord() override {}
    bool InTransaction() override { return false; }
    void StartTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool IsSimpleFieldType(int) const override { return true; }
};

const char* kNames[] = {"ID", "NAME", "CITY", "AMOUNT", "QTY", "ORDERED", "SHIPPED", "PAID", "CODE", "NOTES"};

std::string InsertText(const std::string& table, const char* tail = "") {
    std::string s = "INSERT INTO " + table + " SELECT ";
    for (int i = 0; i < 10; ++i) s += std::string(i ? ", :" : ":") + kNames[i];
    return s + tail;
}

// Parameter arrays of kBatch rows cycling through kPool distinct rows.
void FillParams(TDrvCommand& cmd) {
    for (size_t p = 0; p < cmd.Params().Count(); ++p) {
        TParamDesc& param = cmd.Params()[p];
        param.SetArraySize(kBatch);
        for (int r = 0; r < kBatch; ++r) {
            const int i = r % kPool;
            TDacValue v;
            switch (p) {
            case 0: v = TDacValue::FromInt(r); break;
            case 1: v = TDacValue::FromString("Customer name " + std::to_string(i * 7919 % 100000)); break;
            case 2: v = TDacValue::FromString(i % 3 ? "Amsterdam" : "Z\xC3\xBCrich"); break;
            case 3: v = TDacValue::FromFloat(i * 12.37 - 500); break;
            case 4: v = TDacValue::FromInt(i % 250); break;
            case 5: v = TDacValue::FromString("2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)); break;
            case 6: v = TDacValue::FromString("2023-05-06 07:08:09"); break;
            case 7: v = TDacValue::FromBool(i % 2 == 0); break;
            case 8: v = TDacValue::FromString("C" + std::to_string(i)); break;
            default: v = i % 100 ? TDacValue::Null() : TDacValue::FromString("A memo text of row " + std::to_string(i));
            }
            param.SetValue(size_t(r), v);
        }
    }
}

void Run(benchmark::State& state, const std::string& sql, TCountingData* source, TDrvVirtualConnection& c) {
    auto cmd = c.CreateCommand();
    cmd->SetConnection(&c);
    cmd->SetSQL(sql);
    FillParams(*cmd);
    cmd->Prepare();
    for (auto _ : state) {
        for (int done = 0; done < kRows; done += kBatch) cmd->ExecuteBatch(kBatch, 0);
    }
    cmd->Unprepare();
    if (source && source->Count != int64_t(kRows) * int64_t(state.iterations()))
        state.SkipWithError("the record source did not receive every row");
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VirtualTable(benchmark::State& state) {
    TDrvVirtualConnection c;
    c.Connect("");
    auto source = std::make_unique<TCountingData>();
    TCountingData* counted = source.get();
    c.RegisterVirtualTable("", "vt", std::move(source));
    Run(state, InsertText("vt"), counted, c);
}

void BM_OrdinaryTable(benchmark::State& state) {
    TDrvVirtualConnection c;
    c.Connect("");
    c.ExecuteSQL("CREATE TABLE p (ID INTEGER, NAME VARCHAR(30), CITY VARCHAR(20), AMOUNT NUMERIC(12, 2), QTY INTEGER, "
                 "ORDERED DATE, SHIPPED DATETIME, PAID BOOLEAN, CODE VARCHAR(10), NOTES TEXT)");
    Run(state, InsertText("p"), nullptr, c);
}

void BM_BindOnly(benchmark::State& state) {
    TDrvVirtualConnection c;
    c.Connect("");
    c.ExecuteSQL("CREATE TABLE p (ID, NAME, CITY, AMOUNT, QTY, ORDERED, SHIPPED, PAID, CODE, NOTES)");
    Run(state, InsertText("p", " WHERE 0"), nullptr, c);
}

// The bridge alone: the module's update callback called directly with the values of one
// row, as SQLite hands them over (old row id NULL, new row id, ten column values).
void BM_UpdateCallback(benchmark::State& state) {
    TDrvVirtualConnection c;
    c.Connect("");
    auto source = std::make_unique<TCountingData>();
    TCountingData* counted = source.get();
    c.RegisterVirtualTable("", "vt", std::move(source));
    c.CreateTablesForStatement();
    TSQLiteVirtualTable* table = c.GetVirtualTables()->Find("", "vt");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.Handle(),
                       "SELECT NULL, NULL, 123, 'Customer name 4567', 'Amsterdam', -12.5, 249, '2024-01-12', "
                       "'2023-05-06 07:08:09', 1, 'C123', NULL",
                       -1, &st, nullptr);
    sqlite3_step(st);
    std::vector<sqlite3_value*> argv;
    for (int i = 0; i < 12; ++i) argv.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
    sqlite3_finalize(st);
    sqlite3_int64 rowid = 0;
    for (auto _ : state)
        for (int r = 0; r < kRows; ++r) table->Update(12, argv.data(), &rowid);
    for (auto* v : argv) sqlite3_value_free(v);
    if (counted->Count != int64_t(kRows) * int64_t(state.iterations()))
        state.SkipWithError("the record source did not receive every row");
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_UpdateCallback)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinaryTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindOnly)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
