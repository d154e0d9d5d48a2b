// UDBFVisualFoxPro.h — Visual FoxPro tables: binary integers (I), doubles (B), currency (Y),
// date-times (T), 4-byte memo references (G, M, W), varchar (V) and varbinary (Q) fields,
// auto-increment integers, and the null and length bits of the hidden "_NullFlags" field.
#pragma once
#include "UDBFFoxPro.h"

class TDBFVisualFoxPro : public TDBFFoxPro {
public:
    TDBFVisualFoxPro(const std::string& database, const std::string& tableName);

    void Prepare() override;
    bool Open(bool forceReadOnly, bool forceExclusive) override;
    void SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length) override;
    bool GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const override;
    bool IsNullFlagsField(int fieldNo) const override;
    bool IsSupportedFieldType(char letter) const override;
    bool FlagsAllowNull(char letter, uint8_t flags) const override;
    bool IsIndexableFieldType(char letter) const override;
    uint8_t GetFieldFlags(int fieldNo) const override;
    bool GetFieldNullable(int fieldNo) const override;
    bool GetFieldTypeIsMemo(char letter) const override;
    void DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const override;
    // B is the 8-byte double (a float), not a memo reference.
    int GetFieldDbfType(int fieldNo) const override;
    int GetNullableFieldCount() const override;
    int GetNullFlagsLength(int nullableFieldCount) const override;

    bool GetFieldNull(int fieldNo) override;
    TFieldVariant GetFieldValue(int fieldNo) override;
    void SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) override;
    double GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors) override;

    // Null and length bits of a field; false where the table or the field has none.
    bool GetNullBit(int fieldNo) const;
    bool GetVarLengthBit(int fieldNo) const;
    void SetNullBit(int fieldNo, bool flag);
    void SetVarLengthBit(int fieldNo, bool flag);

protected:
    void CopyFieldFlags(const TDBFDBase& source, int from, int to) override;
    void FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) override;
    void InitRecordBuffer() override;
    // The descriptors are followed by the 263-byte backlink area.
    size_t DescriptorBlockLength(size_t terminatedLength) const override;
    uint8_t BaseVersionByte() const override { return 0x30; }
    // The year byte counts from 2000.
    int HeaderYear(int year) const override { return year - 2000; }
    // B is the 8-byte double; only G, M and W live in the memo file.
    bool FieldStoredInMemo(char letter) const override;
    void CheckFieldSize(int fieldNo, char letter, int length) override;
    // A table without records ends right after its header block.
    bool EndMarkerWithoutRecords() const override { return false; }
    void CompleteAlterLayout(std::vector<TAlterField>& layout) const override;
    int MaxFieldCount() const override { return 255; }
    int MaxRecordLength() const override { return 65500; }

private:
    // Numbers the null and length bits in field order (bit numbers from 1; 0 for none).
    void AssignBits();
    bool GetBit(int bit) const;
    void SetBit(int bit, bool flag);
    bool HasNullFlags() const;
    bool IsMemoReference(int fieldNo) const;
    uint8_t* MutableDescriptor(int fieldNo) { return fields_.data() + size_t(fieldNo) * size_t(fieldSize_); }

    std::vector<int> nullBits_, lengthBits_;
    int nullFlagsField_ = -1;  // the "_NullFlags" field; -1 when the table has none
};
