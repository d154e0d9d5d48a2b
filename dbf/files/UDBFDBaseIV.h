// UDBFDBaseIV.h — dBase IV and dBase V tables: the dBase IV memo file, the memo mark in the
// version byte, and the MDX production index. TDBFDBaseV adds the B, F, G and O types to the
// structure it reads and serves both dBase IV and dBase V tables.
#pragma once
#include "UDBFDBase.h"

class TDBFDBaseIV : public TDBFDBase {
public:
    TDBFDBaseIV(const std::string& database, const std::string& tableName);

    TDBFMemoClass GetMemoClass() const override;
    std::string GetIndexExt() const override;
    TIndexFileType ProductionIndexKind() const override { return itMDX; }

protected:
    void SetHeaderMemoFlag(bool hasMemo) override;
    uint8_t BaseVersionByte() const override { return 0x0B; }
    bool MarksKeyedFields() const override { return true; }
};

class TDBFDBaseV : public TDBFDBaseIV {
public:
    TDBFDBaseV(const std::string& database, const std::string& tableName);

    bool IsSupportedFieldType(char letter) const override;
    bool IsIndexableFieldType(char letter) const override;

protected:
    // G and O are read from existing tables but refused in a new one: their values cannot
    // be written.
    void FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) override;
};
