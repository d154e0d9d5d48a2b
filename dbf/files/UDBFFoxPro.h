// UDBFFoxPro.h — FoxPro 2 tables: the FPT memo file, the memo mark in the header flags and
// the CDX production index. The Visual FoxPro and Codebase classes derive from it.
#pragma once
#include "UDBFDBase.h"

class TDBFFoxPro : public TDBFDBase {
public:
    TDBFFoxPro(const std::string& database, const std::string& tableName);

    TDBFMemoClass GetMemoClass() const override;
    std::string GetMemoExt() const override;
    std::string GetIndexExt() const override;
    TIndexFileType ProductionIndexKind() const override { return itCDX; }

protected:
    void SetFieldIndexFlag(uint8_t* descriptor, const TConstraintInfo* constraint) override;
    void SetHeaderMemoFlag(bool hasMemo) override;
    // The memo file is marked in the header flags, or by bit 7 of the version byte.
    bool HeaderMarksMemo() const override;
    uint8_t BaseVersionByte() const override { return 0x75; }
};
