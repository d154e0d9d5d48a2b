// Production indexes of the indexed variants while no index layout is available.
#include "UDBFProductionIndex.h"

#include "UException.h"
#include "UFormat.h"

void CheckUnsupportedProductionIndex(bool announced, bool readOnly, const std::string& tableFile,
                                     const std::string& indexFile) {
    if (!announced || readOnly) return;
    throw EFormatError(Format("Table %s has a production index (%s) that cannot be updated; the table can only be "
                              "read, or written with IgnoreIndexErrors set (the index then goes stale)",
                              tableFile.c_str(), indexFile.c_str()));
}

void RefuseProductionIndexCreate(const std::string& tableFile, const std::string& indexExt) {
    throw EFormatError(Format("Table %s cannot be created with a key or index: its %s index file cannot be written",
                              tableFile.c_str(), indexExt.c_str()));
}
