// Codebase tables and the detection of a table file's variant.
#include "UDBFCodebase.h"

#include <algorithm>
#include <cstring>

#include "UDBFBinary.h"
#include "UFormat.h"
#include "UStrUtils.h"

namespace {
constexpr size_t kMarkOffset = 30;
constexpr char kMark[2] = {'C', 'B'};
}  // namespace

TDBFCodebase::TDBFCodebase(const std::string& database, const std::string& tableName) : TDBFFoxPro(database, tableName) {
    hasDeletedFlag_ = false;
}

void TDBFCodebase::SetHeaderMemoFlag(bool hasMemo) {
    TDBFFoxPro::SetHeaderMemoFlag(hasMemo);
    std::memcpy(header_.data() + kMarkOffset, kMark, sizeof kMark);
}

void TDBFCodebase::SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t) {
    uint8_t* field = FieldBytes(fieldNo);
    const size_t length = size_t(layout_.Length(fieldNo));
    std::memset(field, ' ', length);
    const std::string digits = std::to_string(blockNo);
    if (digits.size() > length)
        throw EFormatError(Format("Memo file of table %s is full: block %u does not fit the %d characters of "
                                  "field \"%s\"",
                                  fileName_.c_str(), blockNo, int(length), GetFieldName(fieldNo).c_str()));
    std::memcpy(field + (length - digits.size()), digits.data(), digits.size());
}

bool TDBFCodebase::GetFieldNull(int fieldNo) {
    CheckFieldNo(fieldNo);
    if (GetFieldType(fieldNo) == 'M') {
        const std::string t =
            Trim(std::string_view(reinterpret_cast<const char*>(FieldBytes(fieldNo)), size_t(layout_.Length(fieldNo))));
        if (t == "0") return true;
    }
    return TDBFFoxPro::GetFieldNull(fieldNo);
}

TDBFFormat DetectTableFormat(const std::string& fileName) {
    TDBFStream s(fileName, faRead, flNone);
    uint8_t header[DBFHeader::Size] = {};
    if (s.Read(header, sizeof header) != sizeof header)
        throw EFormatError(Format("Error reading file header: %s", fileName.c_str()));
    const TDBFFormat format = TDBFDBase::FormatOfVersionByte(header[DBFHeader::Version]);
    if (header[DBFHeader::Version] != 0x75) return format;
    if (std::memcmp(header + kMarkOffset, kMark, sizeof kMark) == 0) return dfCodebase;
    // A FoxPro 2 record always starts with its deletion flag.
    const uint32_t count = GetU32LE(header + DBFHeader::NumRecs);
    const uint16_t dataOffset = GetU16LE(header + DBFHeader::DataOffset);
    const uint16_t recLen = GetU16LE(header + DBFHeader::RecLen);
    if (recLen == 0) return format;
    const uint64_t size = s.Size();
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 1000); ++i) {
        const uint64_t at = uint64_t(dataOffset) + uint64_t(i) * recLen;
        if (at >= size) break;
        s.Seek(at);
        uint8_t b = 0;
        if (s.Read(&b, 1) != 1) break;
        if (b != ' ' && b != '*') return dfCodebase;
    }
    return format;
}
