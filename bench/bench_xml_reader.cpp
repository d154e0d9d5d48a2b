// Google Benchmark of the .xlsx hot path in memory: tokenising a sheet part, and inflating
// plus tokenising it from a zip archive (both made in memory; rows as the workbook generator
// writes them).
#include <benchmark/benchmark.h>

#include <string>

#include "UXLSZipArchive.h"
#include "UXpgReadXML.h"

namespace {

std::string SheetXml(int rows) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        x += "<row r=\"" + n + "\" spans=\"1:10\">";
        x += "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 977) + "</v></c>";
        x += "<c r=\"C" + n + "\" s=\"2\"><v>12345.67</v></c><c r=\"D" + n + "\"><v>42</v></c>";
        x += "<c r=\"E" + n + "\" s=\"1\"><v>45123</v></c><c r=\"F" + n + "\" t=\"b\"><v>1</v></c>";
        x += "<c r=\"G" + n + "\" t=\"s\"><v>3</v></c><c r=\"H" + n + "\" t=\"s\"><v>" + std::to_string(r + 5) + "</v></c>";
        x += "<c r=\"I" + n + "\"><v>1234.5714285714287</v></c><c r=\"J" + n + "\" t=\"s\"><v>9</v></c></row>";
    }
    return x + "</sheetData></worksheet>";
}

class TCounter : public TXpgReadXML {
public:
    long long tags = 0;

protected:
    void BeginTag() override { ++tags; }
};

void BM_TokeniseSheet(benchmark::State& state) {
    const std::string xml = SheetXml(int(state.range(0)));
    for (auto _ : state) {
        TCounter r;
        TXLSMemoryStream s(xml);
        r.LoadFromStream(s);
        benchmark::DoNotOptimize(r.tags);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_TokeniseSheet)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_InflateAndTokeniseSheet(benchmark::State& state) {
    const std::string xml = SheetXml(int(state.range(0)));
    TXLSMemoryStream zipped;
    {
        TXLSZipArchive w;
        w.OpenWrite(zipped);
        TXLSMemoryStream src(xml);
        w.AddFile("xl/worksheets/sheet1.xml", src);
        w.Close();
    }
    for (auto _ : state) {
        TXLSZipArchive zip;
        zip.LoadFromStream(zipped);
        auto in = zip.Items(0).NewDataStream();
        TCounter r;
        r.LoadFromStream(*in);
        benchmark::DoNotOptimize(r.tags);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_InflateAndTokeniseSheet)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
