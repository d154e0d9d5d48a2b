// UXLSXBookDump.h — a loaded workbook as text: its sheets and every stored cell, one line per
// cell, for the developer tool xlsdump and the tests:
//   <sheet>!<ref> TAB <type> TAB <stored value> TAB <GetAsString> TAB <GetAsVariant> TAB <GetAsFmtString>
// preceded by "# " lines (counts, "date1904 0|1", one "sheet" line per sheet, then one line per
// defined name: "# name " <name> TAB <sheet of a local name, or nothing> TAB <definition>).
// A formula cell's line is followed by "# formula " <sheet>!<ref> TAB <formula text> (or
// "error: " and the reason when its text cannot be made). The stored value is the cell store's
// (numbers in their shortest exact text); the three getter texts are what the conversion sees.
// Texts are UTF-8; tab, line feed, carriage return and backslash are written \t, \n, \r and \\.
#pragma once
#include <string>

class TCorvasse5;

void DumpWorkbook(TCorvasse5& book, std::string& out);
