// UXLSXBookDump.h — a loaded book as text: its sheets and every stored cell, one line per cell
//   <sheet>!<ref> <tab> <type> <tab> <value text> <tab> <number format of the cell's style>
// preceded by "# " lines (sheet count, "date1904 0|1", one "sheet" line per sheet). Texts are
// UTF-8; tabs, line breaks and backslashes in them are written \t, \n, \r and \\.
// The developer tool xlsdump and the tests print books this way.
#pragma once
#include <string>

class TXLSXBook;

void DumpXLSXBook(TXLSXBook& book, std::string& out);
