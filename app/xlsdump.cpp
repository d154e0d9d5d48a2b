// xlsdump — prints a workbook's sheets and every stored cell, one line per cell:
//   <sheet>!<ref> <tab> <type> <tab> <value text> <tab> <number format of the cell's style>
// Usage: xlsdump FILE [--warnings]. Exit 0 when the file loads, 1 when it does not.
// Texts are UTF-8; tabs, line breaks and backslashes in them are written \t, \n, \r and \\.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "UException.h"
#include "UStrUtils.h"
#include "UXLSReadXLSX.h"
#include "UXLSXBookDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsdump FILE [--warnings]\n");
        return 1;
    }
    const bool warnings = argc > 2 && std::strcmp(argv[2], "--warnings") == 0;
    TXLSXBook book;
    if (warnings) {
        book.Errors.SetFilter(0);
        book.Errors.SetHideXMLWarnings(false);
        book.Errors.OnError = [](TXLSErrorManager&, TXLSErrorLevel, const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        };
    }
    try {
        LoadWorkbookFile(book, argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
    std::string out;
    DumpXLSXBook(book, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
