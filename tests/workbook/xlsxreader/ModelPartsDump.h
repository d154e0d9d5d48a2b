// ModelPartsDump.h — what a loaded workbook's model holds beside its cells, as lines that
// xlsx_parts_oracle.py builds the same way from what openpyxl reads:
//   KIND TAB KEY (TAB field=value)...
// Kinds: name, xlink, docprops, table, filter, autofilter, validation, cf, comment, hyperlink,
// view, sheetpr, pagesetup, margins, header, printoptions, protection, breaks. Ranges are
// written A1 or A1:B2, lists of ranges sorted and blank-separated; values are escaped as the
// cell dump escapes them (\t \n \r \\).
#pragma once
#include <string>

class TCorvasse5;

void DumpModelParts(TCorvasse5& book, std::string& out);
