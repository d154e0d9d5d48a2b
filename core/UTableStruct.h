// UTableStruct.h — the table structure of one side of a conversion: field names in the order
// values arrive, their data-access field types and database type texts, the date mask and
// null-if text of each field, the import mode and update key, and the date parser of the
// database kind. The source options fill one from sample rows (the types proposed for a new
// table); the database output fills one from the destination table.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UDateFormatParser.h"
#include "UFieldTypes.h"
#include "UFormatSettings.h"
#include "UObject.h"
#include "UStringList.h"

class TTableStruct : public TObject {
public:
    // Makes the date parser of a database type; installed by the database output. Without
    // one, every type gets a plain parser.
    using TDateParserMaker =
        std::function<std::unique_ptr<TDateFormatParser>(const std::string& dbType, const TFormatSettings& fs)>;
    static void SetDateParserMaker(TDateParserMaker maker);

    // `fs` reads sample numbers and is handed to the date parser.
    explicit TTableStruct(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TTableStruct() override;

    std::string Schema, TableName;
    std::string ImportMode = "Replace";
    std::string UpdateKey;
    // The fields to write, in the order values arrive.
    TStringList FieldNames;
    // Field name → type; names match exactly.
    std::map<std::string, TFieldType> FieldTypes;
    // Field name = date mask (or "auto detect").
    TStringList DataFormats;
    // Field name = the text that stands for null.
    TStringList NullIfs;
    // Fields found numeric in sample rows (SQL-file output).
    TStringList NumericColumns;
    // The table's columns in table order.
    TStringList AllColumns;
    // Column name = database type text ("varchar(254)").
    TStringList DBFieldTypes;

    // Schema, table and update key emptied, import mode "Replace", every list emptied.
    virtual void Clear();
    const std::string& DBType() const { return dbType_; }
    // A changed type replaces the date parser by the one of the type's database kind.
    void SetDBType(const std::string& type);
    TDateFormatParser& DateParser() { return *dateParser_; }
    const TFormatSettings& Settings() const { return settings_; }

    // The field names become a copy of `names`.
    void SetFieldNames(const TStringList& names);
    // The sample column of each field name, when the sample rows hold every source column and
    // the fields are a selection of them; without it a field's column is its position.
    void SetSourceColumns(std::vector<int> columns) { sourceColumns_ = std::move(columns); }
    // "name=ftType" for every field name; a name without a type gives "ftUnknown".
    TStringList GetFieldTypeNames() const;
    // Whether the field's type is a date or time type; raises for a field without a type.
    bool IsDateField(const std::string& field) const;

    // True when any data format is "auto detect" (any case) or a date field has none.
    bool NeedReadSourceSample() const;
    // Replaces every "auto detect" data format, and the missing format of a date field, by
    // the mask detected in the field's column.
    void ReadSourceSample(const TSampleRows& rows);
    // SQL-file output: data formats and numeric columns from the sample columns.
    void ReadSourceSampleForToFile(const TSampleRows& rows);
    // The source side: a proposed type for every field name (String, Memo, DateTime,
    // TimeStamp, Integer or Float).
    void ReadSourceSampleForFieldTypes(const TSampleRows& rows);

    // Column tests over sample rows (empty and "N/A" cells skipped; false without cells).
    bool IsNumericColumn(const TSampleRows& rows, size_t column) const;
    bool IsIntegerColumn(const TSampleRows& rows, size_t column) const;
    bool IsFloatColumn(const TSampleRows& rows, size_t column) const;
    // True as soon as one cell is longer than a DBF character field holds (254 characters).
    bool IsLongTextColumn(const TSampleRows& rows, size_t column) const;

private:
    bool IsDateFieldWithoutMask(const std::string& field) const;

    // The sample column of field `field` (its position, or the source column given); raises
    // the "FieldIndex" message of `caller` when the first row has no such column.
    size_t SampleColumn(const std::string& caller, const std::string& field, const TSampleRows& rows) const;
    bool TestColumn(const TSampleRows& rows, size_t column, const std::function<bool(const std::string&)>& test) const;

    TFormatSettings settings_;
    std::string dbType_;
    std::unique_ptr<TDateFormatParser> dateParser_;
    std::vector<int> sourceColumns_;
};
