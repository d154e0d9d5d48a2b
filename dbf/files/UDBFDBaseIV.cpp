// dBase IV and dBase V tables.
#include "UDBFDBaseIV.h"

#include "UFormat.h"
#include "UStrUtils.h"

TDBFDBaseIV::TDBFDBaseIV(const std::string& database, const std::string& tableName) : TDBFDBase(database, tableName) {
    dbfFormat_ = dfdBaseIV;
}

TDBFMemoClass TDBFDBaseIV::GetMemoClass() const {
    return &TDBFMemoFile::Make<TDBFIVMemo>;
}

std::string TDBFDBaseIV::GetIndexExt() const {
    return ".MDX";
}

void TDBFDBaseIV::SetHeaderMemoFlag(bool hasMemo) {
    if (hasMemo)
        header_[DBFHeader::Version] |= 0x88;
    else
        header_[DBFHeader::Version] &= 0x77;
}

TDBFDBaseV::TDBFDBaseV(const std::string& database, const std::string& tableName) : TDBFDBaseIV(database, tableName) {
    dbfFormat_ = dfdBaseV;
}

bool TDBFDBaseV::IsSupportedFieldType(char letter) const {
    return TDBFDBaseIV::IsSupportedFieldType(letter) || letter == 'B' || letter == 'F' || letter == 'G' ||
           letter == 'O';
}

bool TDBFDBaseV::IsIndexableFieldType(char letter) const {
    return TDBFDBaseIV::IsIndexableFieldType(letter) || letter == 'F' || letter == 'O';
}

void TDBFDBaseV::FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength) {
    std::string typeName = Trim(column.TypeName);
    const size_t open = typeName.find('(');
    if (open != std::string::npos) typeName = Trim(typeName.substr(0, open));
    const char letter = DBFFieldTypeByName(UpperCase(typeName));
    if (letter == 'G' || letter == 'O')
        throw EFormatError(Format("Type \"%c\" of the field \"%s\" cannot be stored in a table of type %s. %s", letter,
                                  column.Name.c_str(), DBFFormatName(dbfFormat_), fileName_.c_str()));
    TDBFDBaseIV::FillFieldDescriptor(descriptor, column, recordLength);
}
