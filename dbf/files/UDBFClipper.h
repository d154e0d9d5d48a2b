// UDBFClipper.h — Clipper tables: the dBase III structure with the Clipper memo file and
// no index.
#pragma once
#include "UDBFDBase.h"

class TDBFClipper : public TDBFDBase {
public:
    TDBFClipper(const std::string& database, const std::string& tableName);
    TDBFMemoClass GetMemoClass() const override;

protected:
    uint8_t BaseVersionByte() const override { return 0x0B; }
};
