/*
 * Holds the field list and per-field maps of one side of a conversion, and fills the masks, the
 * numeric list or the proposed types from sample rows, where each row is a vector of cell texts.
 * Each sample reader maps a field name to its sample column through SampleColumn. It then asks the
 * current date parser for a mask and falls back to the column tests built on TestColumn. The date
 * parser comes from a process-wide maker that SetDBType consults, so the maker must be installed
 * before the type is set for it to take effect.
 */
#include "UTableStruct.h"

#include "UException.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

// A function-local static, so the maker exists before any static TTableStruct and is shared by
// every instance; it stays empty until SetDateParserMaker fills it.
TTableStruct::TDateParserMaker& ParserMaker() {
    static TTableStruct::TDateParserMaker maker;
    return maker;
}

bool IsDateType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset;
}

// A detected mask that stands for a date column.
bool IsUsableDateMask(const std::string& mask) {
    // Only the "cannot detect" and "excel" checks ignore case; "yyyymm" and "yymmdd" are refused
    // only in exactly that case, and such a column goes on to the numeric tests.
    const std::string upper = UpperCase(mask);
    return upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && mask != "yyyymm" &&
           mask != "yymmdd";
}

// The longest text a DBF character field holds.
constexpr size_t kMaxCharFieldLength = 254;

}  // namespace

void TTableStruct::SetDateParserMaker(TDateParserMaker maker) { ParserMaker() = std::move(maker); }

TTableStruct::TTableStruct(const TFormatSettings& fs)
    : settings_(fs), dateParser_(TDateFormatParser::Create<TDateFormatParser>(fs)) {}

TTableStruct::~TTableStruct() = default;

// The DB type, its date parser and the format settings are kept.
void TTableStruct::Clear() {
    Schema.clear();
    TableName.clear();
    UpdateKey.clear();
    ImportMode = "Replace";
    FieldNames.Clear();
    FieldTypes.clear();
    DataFormats.Clear();
    NullIfs.Clear();
    NumericColumns.Clear();
    AllColumns.Clear();
    DBFieldTypes.Clear();
    sourceColumns_.clear();
}

void TTableStruct::SetDBType(const std::string& type) {
    // An unchanged type keeps the current parser, with whatever state it holds.
    if (type == dbType_) return;
    dbType_ = type;
    // An empty type, or no installed maker, falls back to the plain parser built from settings_.
    if (!type.empty() && ParserMaker()) dateParser_ = ParserMaker()(type, settings_);
    else dateParser_ = TDateFormatParser::Create<TDateFormatParser>(settings_);
}

void TTableStruct::SetFieldNames(const TStringList& names) {
    FieldNames = names;
}

TStringList TTableStruct::GetFieldTypeNames() const {
    TStringList result;
    for (const auto& name : FieldNames.Items()) {
        const auto it = FieldTypes.find(name);
        // A field with a name but no entry in FieldTypes reads as ftUnknown, e.g.
        // "Amount=ftUnknown".
        result.Add(name + "=ft" + FieldTypeName(it == FieldTypes.end() ? ftUnknown : it->second));
    }
    return result;
}

bool TTableStruct::IsDateField(const std::string& field) const {
    const auto it = FieldTypes.find(field);
    if (it == FieldTypes.end()) throw Exception("Item not found: " + field);
    return IsDateType(it->second);
}

bool TTableStruct::NeedReadSourceSample() const {
    for (int i = 0; i < DataFormats.Count(); ++i)
        if (LowerCase(DataFormats.ValueFromIndex(i)) == "auto detect") return true;
    for (const auto& field : FieldNames.Items())
        if (IsDateFieldWithoutMask(field)) return true;
    return false;
}

bool TTableStruct::IsDateFieldWithoutMask(const std::string& field) const {
    const auto it = FieldTypes.find(field);
    // Trim makes a blank mask such as "  " count as missing.
    return it != FieldTypes.end() && IsDateType(it->second) && Trim(DataFormats.Values(field)).empty();
}

size_t TTableStruct::SampleColumn(const std::string& caller, const std::string& field, const TSampleRows& rows) const {
    // Example: fields A, B, C with source columns {0,3,5}: B is at position 1 and reads column 3;
    // with no source columns B reads column 1; a field not in the list has a negative position and
    // raises.
    const int position = FieldNames.IndexOf(field);
    long column = position;
    if (position >= 0 && size_t(position) < sourceColumns_.size()) column = sourceColumns_[position];
    // Only the first row's width is checked; later rows that are shorter are skipped by the column
    // tests.
    const size_t count = rows.empty() ? 0 : rows.front().size();
    if (column < 0 || size_t(column) >= count)
        throw Exception("TTableStruct." + caller + ", FieldName: " + field + " FieldIndex: " + std::to_string(column) +
                        " > " + " Source Column Count: " + std::to_string(count) + " - 1");
    return size_t(column);
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
    // An empty format list returns before both loops, so no mask is detected even for date fields
    // without one.
    if (DataFormats.IsEmpty() || rows.empty()) return;
    for (int i = 0; i < DataFormats.Count(); ++i) {
        if (LowerCase(DataFormats.ValueFromIndex(i)) != "auto detect") continue;
        const std::string field = DataFormats.Names(i);
        const size_t column = SampleColumn("ReadSourceSample", field, rows);
        // Rewrites the whole entry at index i, keeping its name and its place in the list.
        DataFormats[i] = field + "=" + dateParser_->DetectColumnTargetMask(rows, column);
    }
    // A date field without a mask is read like "auto detect": one value such as 04/07/2026
    // alone cannot tell day from month, the column's other values can.
    for (const auto& field : FieldNames.Items()) {
        if (!IsDateFieldWithoutMask(field)) continue;
        const size_t column = SampleColumn("ReadSourceSample", field, rows);
        DataFormats.SetValue(field, dateParser_->DetectColumnTargetMask(rows, column));
    }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    // Without rows, the previous formats and numeric columns stay; with rows, both are rebuilt
    // from scratch.
    if (rows.empty()) return;
    DataFormats.Clear();
    NumericColumns.Clear();
    for (const auto& field : FieldNames.Items()) {
        const size_t column = SampleColumn("ReadSourceSampleForToFile", field, rows);
        const std::string mask = dateParser_->DetectColumnMask(rows, column);
        // A usable date mask wins, so a field lands in DataFormats or in NumericColumns, never
        // both.
        if (IsUsableDateMask(mask)) DataFormats.SetValue(field, dateParser_->TranslateMask(mask));
        else if (IsNumericColumn(rows, column)) NumericColumns.Add(field);
    }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
    // emplace leaves an existing type in place; every field without one starts as String.
    for (const auto& field : FieldNames.Items()) FieldTypes.emplace(field, ftString);
    if (rows.empty()) return;
    for (const auto& field : FieldNames.Items()) {
        const size_t column = SampleColumn("ReadSourceSampleForFieldTypes", field, rows);
        // A reference into the map, so the assignments below change the stored type; a column that
        // passes no test keeps the type it had, String for a new field.
        TFieldType& type = FieldTypes[field];
        // Long text is decided first, so a column of long date-like texts still becomes Memo and
        // gets no mask.
        if (IsLongTextColumn(rows, column)) {
            type = ftMemo;
            continue;
        }
        const std::string mask = dateParser_->DetectColumnMask(rows, column);
        if (IsUsableDateMask(mask)) {
            DataFormats.SetValue(field, dateParser_->TranslateMask(mask));
            // A mask holding "ff" makes a TimeStamp; any other usable mask makes a DateTime.
            type = mask.find("ff") != std::string::npos ? ftTimeStamp : ftDateTime;
        } else if (IsIntegerColumn(rows, column)) {
            // The integer test reads into an int, so values that do not fit fail here and fall
            // through to the float test, which accepts 64-bit integers.
            type = ftInteger;
        } else if (IsFloatColumn(rows, column)) {
            type = ftFloat;
        }
    }
}

bool TTableStruct::TestColumn(const TSampleRows& rows, size_t column,
                              const std::function<bool(const std::string&)>& test) const {
    // Example: cells "", "N/A", "12" pass on "12" alone; cells "", "N/A" give false because no
    // cell was tested; cells "1", "x" stop at "x".
    if (rows.empty() || column >= rows.front().size()) return false;
    bool any = false;
    for (const auto& row : rows) {
        // Rows shorter than the first are skipped rather than failing the test.
        if (column >= row.size()) continue;
        const std::string& cell = row[column];
        if (cell.empty() || SameText(cell, "N/A")) continue;
        if (!test(cell)) return false;
        any = true;
    }
    return any;
}

bool TTableStruct::IsNumericColumn(const TSampleRows& rows, size_t column) const {
    // The numeric and float tests accept the same cells, a 64-bit integer or a float read with
    // settings_ and its decimal separator; only the order of the two tries differs.
    return TestColumn(rows, column, [&](const std::string& cell) {
        double d;
        int64_t n;
        return TryStrToInt64(cell, n) || TryStrToFloat(cell, d, settings_);
    });
}

bool TTableStruct::IsIntegerColumn(const TSampleRows& rows, size_t column) const {
    return TestColumn(rows, column, [](const std::string& cell) {
        int n;
        return TryStrToInt(cell, n);
    });
}

bool TTableStruct::IsFloatColumn(const TSampleRows& rows, size_t column) const {
    return TestColumn(rows, column, [&](const std::string& cell) {
        double d;
        int64_t n;
        return TryStrToFloat(cell, d, settings_) || TryStrToInt64(cell, n);
    });
}

bool TTableStruct::IsLongTextColumn(const TSampleRows& rows, size_t column) const {
    if (rows.empty() || column >= rows.front().size()) return false;
    for (const auto& row : rows)
        if (column < row.size() && Utf8Length(row[column]) > kMaxCharFieldLength) return true;
    return false;
}
