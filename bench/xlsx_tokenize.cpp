// xlsx_tokenize: inflates one part of an .xlsx package and runs it through the streaming XML
// reader, counting tags; prints the part's size. Usage: xlsx_tokenize BOOK.xlsx [PART]
// bench/xlsx_inflate.sh times it against unzip -p PART | wc -c.
#include <cstdio>
#include <string>

#include "UException.h"
#include "UXLSZipArchiveIntf.h"
#include "UXpgReadXML.h"

namespace {
class TCountingReader : public TXpgReadXML {
public:
    long long tags = 0, cells = 0;

protected:
    void BeginTag() override {
        ++tags;
        if (LocalNameBeginsWithC() && Attributes().Count() > 0) ++cells;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsx_tokenize BOOK.xlsx [PART]\n");
        return 2;
    }
    const std::string part = argc > 2 ? argv[2] : "xl/worksheets/sheet1.xml";
    try {
        TXLSFileStream file(argv[1], TXLSFileStream::fmOpenRead);
        TXLSZipArchiveIntfXLS zip;
        zip.OpenRead(file);
        auto in = zip.OpenFile(part);
        TCountingReader reader;
        const long long bytes = reader.LoadFromStream(*in);
        std::printf("%lld bytes, %lld tags, %lld cells\n", bytes, reader.tags, reader.cells);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
