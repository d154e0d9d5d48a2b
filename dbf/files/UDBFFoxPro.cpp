// FoxPro 2 tables.
#include "UDBFFoxPro.h"

#include "UDBFProductionIndex.h"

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

void TDBFFoxPro::OpenProductionIndex() {
    CheckUnsupportedProductionIndex((header_[DBFHeader::Flags] & DBFHeader::FlagProductionIndex) != 0,
                                    forceReadOnly_, fileName_, CompanionFileName(GetIndexExt(), false));
}

void TDBFFoxPro::CreateProductionIndex(const std::vector<std::pair<int, std::string>>&) {
    RefuseProductionIndexCreate(fileName_, GetIndexExt());
}

size_t TDBFFoxPro::DescriptorBlockLength(size_t terminatedLength) const {
    return terminatedLength;
}
