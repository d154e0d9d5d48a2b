// UDBFProductionIndex.h — what the indexed variants do with a production index (".MDX",
// ".CDX") while this program has no index layouts: a table that announces one is read
// without it, writing to it is refused (its index would go stale), and creating one is
// refused before any file is written.
#pragma once
#include <string>

// For an open with header flags bit 0 set: nothing when read-only, else throws EFormatError.
// The table's open turns the failure into a plain open when IgnoreIndexErrors is set.
void CheckUnsupportedProductionIndex(bool announced, bool readOnly, const std::string& tableFile,
                                     const std::string& indexFile);
// Throws EFormatError: CREATE with a key constraint.
[[noreturn]] void RefuseProductionIndexCreate(const std::string& tableFile, const std::string& indexExt);
