// UDBFDBaseVII.h — dBase VII tables: the 68-byte header with a language-driver name, 48-byte
// field descriptors with names of up to 31 characters, binary integer (I), auto-increment
// (+), double (O) and timestamp (@) fields in sortable big-endian forms, and the field
// properties (required, default value) kept between the descriptors and the records.
#pragma once
#include "UDBFDBaseIV.h"

class TDBFDBaseVII : public TDBFDBaseIV {
public:
    TDBFDBaseVII(const std::string& database, const std::string& tableName);

    bool Open(bool forceReadOnly, bool forceExclusive) override;
    bool IsSupportedFieldType(char letter) const override;
    bool FlagsAllowNull(char letter, uint8_t flags) const override;
    bool IsIndexableFieldType(char letter) const override;
    char GetFieldType(int fieldNo) const override;
    uint8_t GetFieldLength(int fieldNo) const override;
    uint8_t GetFieldNumDecimal(int fieldNo) const override;
    bool GetFieldTypeIsMemo(char letter) const override;
    std::string GetFieldName(int fieldNo) const override;
    void DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const override;

    bool GetFieldNull(int fieldNo) override;
    TFieldVariant GetFieldValue(int fieldNo) override;
    void SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) override;
    // Refused (EFormatError): the field properties are not rewritten.
    void AlterTable(TAlterOperation operation, const TTableMembers& members) override;

    // The standard property descriptors read by Open.
    const std::vector<TDBFDBase7StandardDescriptor>& Properties() const { return constraints_; }
    // The value of property `propIndex` (an index into Properties()); null when it has none.
    TFieldVariant GetPropValue(int propIndex) const;

protected:
    void FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) override;
    void SetFieldIndexFlag(uint8_t* descriptor, const TConstraintInfo* constraint) override;
    void InitRecordBuffer() override;
    uint8_t BaseVersionByte() const override { return 0x04; }
    bool Level7Structure() const override { return true; }
    // The language driver is named in the header, not numbered.
    int HeaderCodePage() const override;
    TDBFCodePage NewTableCodePage() const override;
    void PutHeaderCodePage(TDBFCodePage codePage) override;
    // Tags are marked at creation only (SetFieldIndexFlag).
    bool MarksKeyedFields() const override { return false; }
    int MaxFieldNameLength() const override { return 31; }
    int MaxFieldCount() const override { return 1024; }
    int MaxRecordLength() const override { return 32767; }

private:
    void ReadProperties();
    uint8_t* MutableDescriptor(int fieldNo) { return fields_.data() + size_t(fieldNo) * size_t(fieldSize_); }
};
