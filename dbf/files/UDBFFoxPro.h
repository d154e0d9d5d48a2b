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
    // FoxPro 2 records follow the descriptor terminator; only Visual FoxPro keeps the
    // 263-byte backlink area there.
    size_t DescriptorBlockLength(size_t terminatedLength) const override;
};
