// FoxPro 2 tables.
#include "UDBFFoxPro.h"

TDBFFoxPro::TDBFFoxPro(const std::string& database, const std::string& tableName) : TDBFDBase(database, tableName) {
    dbfFormat_ = dfFoxPro2;
}

TDBFMemoClass TDBFFoxPro::GetMemoClass() const {
    return &TDBFMemoFile::Make<TDBFFoxProMemo>;
}

std::string TDBFFoxPro::GetMemoExt() const {
    return ".FPT";
}

std::string TDBFFoxPro::GetIndexExt() const {
    return ".CDX";
}

void TDBFFoxPro::SetFieldIndexFlag(uint8_t*, const TConstraintInfo*) {}

void TDBFFoxPro::SetHeaderMemoFlag(bool hasMemo) {
    if (hasMemo)
        header_[DBFHeader::Flags] |= DBFHeader::FlagFoxProMemo;
    else
        header_[DBFHeader::Flags] &= uint8_t(~DBFHeader::FlagFoxProMemo);
}

bool TDBFFoxPro::HeaderMarksMemo() const {
    return TDBFDBase::HeaderMarksMemo() || (header_[DBFHeader::Flags] & DBFHeader::FlagFoxProMemo) != 0;
}
