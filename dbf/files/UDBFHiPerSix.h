// UDBFHiPerSix.h — HiPer-Six tables: the SMT memo file, the memo mark in version bit 7, and
// 10-byte binary memo references (16-bit 1, 32-bit length, 32-bit first block; ten blanks
// for none).
#pragma once
#include "UDBFDBase.h"

class TDBFHiPerSix : public TDBFDBase {
public:
    TDBFHiPerSix(const std::string& database, const std::string& tableName);

    TDBFMemoClass GetMemoClass() const override;
    std::string GetMemoExt() const override;
    void SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length) override;
    bool GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const override;
    bool GetFieldNull(int fieldNo) override;
    TFieldVariant GetFieldValue(int fieldNo) override;

protected:
    void SetHeaderMemoFlag(bool hasMemo) override;
    uint8_t BaseVersionByte() const override { return 0x65; }
    // Memo references are always 10 bytes.
    void FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) override;
};
