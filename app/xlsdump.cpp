// xlsdump — loads a workbook through the workbook component and prints its sheets and every
// stored cell with the three getter texts (see UXLSXBookDump.h for the line format).
// Usage: xlsdump FILE [--warnings]. Exit 0 when the file loads, 1 when it does not.
// Texts use the locale's formats unless QUILLMOOR_US_FORMATS is set (then US English).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UCorvasse5.h"
#include "UException.h"
#include "UXLSXBookDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsdump FILE [--warnings]\n");
        return 1;
    }
    const bool warnings = argc > 2 && std::strcmp(argv[2], "--warnings") == 0;
    const TFormatSettings fs =
        std::getenv("QUILLMOOR_US_FORMATS") ? TFormatSettings::UsEnglish() : TFormatSettings::FromLocale();
    TCorvasse5 book(fs);
    if (warnings) {
        book.Errors().SetFilter(0);
        book.Errors().SetHideXMLWarnings(false);
        book.Errors().OnError = [](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        };
    }
    try {
        book.LoadFromFile(argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
    std::string out;
    DumpWorkbook(book, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
