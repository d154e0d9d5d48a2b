#include "UFieldTypes.h"

namespace {

const char* const kNames[] = {
    "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
    "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
    "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference",
    "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd",
    "FixedWideChar", "WideMemo", "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended",
    "Connection", "Params", "Stream", "TimeStampOffset", "Object", "Single"};

static_assert(sizeof kNames / sizeof kNames[0] == ftSingle + 1, "one name per field type");

}  // namespace

const char* FieldTypeName(TFieldType type) { return type <= ftSingle ? kNames[type] : kNames[ftUnknown]; }

bool IsBlobFieldType(TFieldType type) {
    return type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

bool IsClobFieldType(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsLobFieldType(TFieldType type) { return IsBlobFieldType(type) || IsClobFieldType(type); }

bool IsDateTimeFieldType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset;
}

bool IsNumericFieldType(TFieldType type) {
    switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
        case ftLargeint: case ftShortint:
            return true;
        default:
            return false;
    }
}

bool IsSizedVarchar(std::string_view typeText) {
    return typeText.find("varchar") != std::string_view::npos && typeText.find('(') != std::string_view::npos &&
           typeText.find(')') != std::string_view::npos;
}
