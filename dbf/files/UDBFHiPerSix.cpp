// HiPer-Six tables.
#include "UDBFHiPerSix.h"

#include <cstring>

#include "UDBFBinary.h"
#include "UFormat.h"

namespace {
constexpr int kReferenceLength = 10;
}

TDBFHiPerSix::TDBFHiPerSix(const std::string& database, const std::string& tableName) : TDBFDBase(database, tableName) {
    dbfFormat_ = dfHiPerSix;
}

TDBFMemoClass TDBFHiPerSix::GetMemoClass() const {
    return &TDBFMemoFile::Make<TDBFHiPerSixMemo>;
}

std::string TDBFHiPerSix::GetMemoExt() const {
    return ".SMT";
}

void TDBFHiPerSix::SetHeaderMemoFlag(bool hasMemo) {
    if (hasMemo)
        header_[DBFHeader::Version] |= 0x80;
    else
        header_[DBFHeader::Version] &= 0x7F;
}

void TDBFHiPerSix::FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) {
    TDBFDBase::FillFieldDescriptor(descriptor, column, recordLength);
    const char letter = char(descriptor[DBFDescriptor::Type]);
    if (FieldStoredInMemo(letter) && descriptor[DBFDescriptor::Length] != kReferenceLength) {
        recordLength += kReferenceLength - int(descriptor[DBFDescriptor::Length]);
        descriptor[DBFDescriptor::Length] = kReferenceLength;
    }
}

bool TDBFHiPerSix::GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const {
    CheckFieldNo(fieldNo);
    const uint8_t* field = FieldBytes(fieldNo);
    if (layout_.Length(fieldNo) != kReferenceLength || GetU16LE(field) != 1 || GetU32LE(field + 6) == 0) return false;
    length = GetU32LE(field + 2);
    blockNo = GetU32LE(field + 6);
    return true;
}

void TDBFHiPerSix::SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t fieldLength = size_t(layout_.Length(fieldNo));
    if (fieldLength != kReferenceLength)
        throw EFormatError(Format("Memo field \"%s\" of table %s is %d bytes long; memo references take %d",
                                  GetFieldName(fieldNo).c_str(), fileName_.c_str(), int(fieldLength), kReferenceLength));
    std::memset(field, ' ', fieldLength);
    if (int64_t(length) <= 0 || blockNo == 0) return;
    PutU16LE(field, 1);
    PutU32LE(field + 2, length);
    PutU32LE(field + 6, blockNo);
}

bool TDBFHiPerSix::GetFieldNull(int fieldNo) {
    CheckFieldNo(fieldNo);
    if (FieldUsesMemo(fieldNo))
        return layout_.Length(fieldNo) != kReferenceLength || GetU16LE(FieldBytes(fieldNo)) != 1;
    return TDBFDBase::GetFieldNull(fieldNo);
}

TFieldVariant TDBFHiPerSix::GetFieldValue(int fieldNo) {
    CheckFieldNo(fieldNo);
    if (!FieldUsesMemo(fieldNo)) return TDBFDBase::GetFieldValue(fieldNo);
    if (layout_.Length(fieldNo) != kReferenceLength)
        throw EFormatError(Format("Memo field \"%s\" of table %s is %d bytes long; memo references take %d",
                                  GetFieldName(fieldNo).c_str(), fileName_.c_str(), layout_.Length(fieldNo),
                                  kReferenceLength));
    const uint8_t* field = FieldBytes(fieldNo);
    if (GetU16LE(field) != 1) return TFieldVariant::Null();
    const uint32_t length = GetU32LE(field + 2);
    const uint32_t block = GetU32LE(field + 6);
    if (block == 0) return TFieldVariant::Null();
    return ReadMemoField(fieldNo, block, length);
}
