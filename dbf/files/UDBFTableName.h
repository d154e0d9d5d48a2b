// UDBFTableName.h — the one rule that keeps tables inside their database folder: a table name
// names a file of that folder, so it may hold no path separator, no NUL or other control
// character, and may not be "." or "..". Every road that turns a name into a file (opening,
// creating, dropping, the SQL engine's lookups) checks it before any file is touched.
#pragma once
#include <string>

// Throws EFormatError saying why `name` is no table name; returns for a good one.
void CheckTableName(const std::string& name);
