// Clipper tables.
#include "UDBFClipper.h"

TDBFClipper::TDBFClipper(const std::string& database, const std::string& tableName) : TDBFDBase(database, tableName) {
    dbfFormat_ = dfClipper;
}

TDBFMemoClass TDBFClipper::GetMemoClass() const {
    return &TDBFMemoFile::Make<TDBFClipperMemo>;
}
