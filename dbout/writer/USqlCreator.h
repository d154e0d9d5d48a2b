// USqlCreator.h — every SQL text of one destination table (clearing, INSERT, UPDATE, upsert)
// and the per-column knowledge the write executors share: parameter names, which columns are
// dates, numbers or large objects, null-if texts, each column's number format and the
// conversion of date texts. A statement is also kept as a template of text segments and
// column slots, so that a row's literal statement is filled in one pass.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "UCellValue.h"
#include "UDBHelper.h"
#include "UNumberFormatParser.h"
#include "UTableStruct.h"

// A statement as text segments and column slots.
class TSqlTemplate {
public:
    struct TSegment {
        std::string Text;  // the text, or the placeholder of a slot
        int Column = -1;   // the column of a slot; -1 for text
    };
    void AddText(const std::string& text);
    void AddSlot(int column, const std::string& placeholder);
    const std::vector<TSegment>& Segments() const { return segments_; }
    // The statement with each slot's placeholder.
    std::string Text() const;
    // The statement with each slot filled by `fill`(column), in one pass.
    std::string Fill(const std::function<std::string(int column)>& fill) const;

private:
    std::vector<TSegment> segments_;
};

// What a cell value is for its column, decided once for the parameter and the literal road.
struct TSqlValue {
    enum TKind { Null, Text, Number, Date, Boolean };
    TKind Kind = Null;
    // The text, the normalised number, the converted date text or the boolean's digits.
    std::string Value;
    // A number a cell stored: StoredNumber holds it (Value stays empty).
    bool Stored = false;
    double StoredNumber = 0;
};

// How the destination keeps the update key's values, so that a row's key is compared as it
// would be stored.
struct TKeyForm {
    // Digits after the point a numeric key keeps (a number is rounded to them as the field
    // rounds it); -1: numbers compare as they come.
    int Decimals = -1;
    // The code page of a character key: a text goes through it and back. 0: none.
    int CodePage = 0;
};

class TSqlCreator : public TObject {
public:
    explicit TSqlCreator(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TSqlCreator() override;

    // Keeps the structure (not owned), makes the helper of its database type and reads numbers
    // with the structure's format settings.
    void SetTableStruct(TTableStruct* tableStruct);
    TTableStruct* TableStruct() const { return tableStruct_; }
    TDBHelper& Helper() const { return *helper_; }

    // Recomputes parameter names, column classes, number formats and expressions. For the
    // import modes Update and Upsert the update key must be one of the fields.
    void Prepare();
    // How the destination keeps the key (kept across Prepare).
    void SetKeyForm(const TKeyForm& form) { keyForm_ = form; }
    // The update key's column in Update and Upsert; -1 in other modes (set by Prepare).
    int KeyColumn() const { return keyColumn_; }

    std::string GetFullTableName() const;
    std::string GetTruncateSql() const;
    std::string GetDeleteSql() const;
    std::string GetInsertSql() const;
    std::string GetInsertParamsSql();
    std::string GetUpdateSql() const;
    std::string GetUpsertSql() const;
    // Prepare, then the statement of the import mode (update, upsert, else insert).
    std::string GetStatementSql();
    // The same statement as a template whose slots are the columns.
    TSqlTemplate GetStatementTemplate();
    TSqlTemplate GetInsertTemplate() const;
    TSqlTemplate GetUpdateTemplate() const;

    int ColumnCount() const { return int(paramNames_.size()); }
    std::string GetParamName(int column) const;
    TFieldType GetColumnFieldType(int column) const;
    std::string GetFieldDBType(int column) const;
    std::string GetParamExpression(int column) const;
    bool IsDateColumn(const std::string& field) const;
    bool IsNumberColumn(const std::string& field) const;
    bool IsLobColumn(const std::string& field) const;
    bool HasLobColumns() const;

    bool IsNullIfValue(const std::string& field, const std::string& text) const;
    static bool IsNullDateText(const std::string& text);
    // The number text for `target` ("DB" or "SQL"); the column's format is fixed by its first
    // number in a run.
    std::string ParseNumber(int column, const std::string& text, const std::string& target);
    // The date text the destination reads, by the field's data format.
    std::string ConvertDateValue(const std::string& field, const std::string& text);
    TDateTime ParseDateValue(int column, const std::string& text);
    // How a cell value goes to its column; numbers normalised for `target`. Raises
    // EConvertError for a number or date that cannot be read.
    TSqlValue ClassifyValue(int column, const std::string& text, const std::string& target);
    // The same for a cell: a numeric or logical column takes a number or date cell's stored
    // value and a date column a date cell's date (to the second; a date column without time
    // the day); the null-if text is tested against the cell's text and the null dates
    // ("1900-01-01", …) against its day. Every other cell goes by its text (ClassifyValue).
    // Raises EConvertError for a date serial that is no day of the calendar (the 1900-02-29
    // of serial 60 among them). The key column goes by ClassifyKey.
    TSqlValue ClassifyCell(int column, const TCellValue& cell, const std::string& target);
    // Which number texts column `column` takes: none where the stored value goes to a
    // number, boolean or date field (a date field takes the text of a number not shown as a
    // date); every one for text fields, the update key and fields with a null-if text.
    TTextNeed TextNeedOf(int column);
    // The key of a row as the destination stores it, so that it finds the stored records: a
    // text without the blanks that pad character fields, through the key's code page; a
    // number rounded as the key field rounds it. Raises EConvertError for an empty key.
    TSqlValue ClassifyKey(int column, const TCellValue& cell, const std::string& target);
    // Whether a normalised number has more significant digits than a double keeps (15): such
    // a number is handed over as text on both roads, so that the table stores every digit.
    static bool NeedsExactText(const std::string& number);
    // The SQL literal of a cell value.
    virtual std::string LiteralValue(int column, const std::string& text);
    std::string LiteralCell(int column, const TCellValue& cell);
    // The literal statement of one row: the template's slots filled with the row's literals.
    std::string LiteralStatement(const TSqlTemplate& statement, const std::vector<TCellValue>& row);

    // SQL-file output: date masks and numeric columns from sample rows.
    void ReadSourceSample(const TSampleRows& rows);
    void SetSourceFieldTypes(const std::map<std::string, TFieldType>& types);
    void ClearFieldFormats();

private:
    // How ClassifyValue reads a column's values; the first that fits, in this order.
    enum TColumnClass { ccDate, ccBoolean, ccNumber, ccText };
    // The date texts of one column already converted, with the mask they were read by.
    struct TDateMemo {
        std::string Mask;
        std::unordered_map<std::string, std::string> Values;
    };
    static constexpr size_t kDateMemoSize = 32768;

    std::string FieldName(int column) const;
    TColumnClass ColumnClass(int column);
    // ClassifyCell without the key's rules.
    TSqlValue ClassifyCellValue(int column, const TCellValue& cell, const std::string& target);
    // Whether a logical cell is the TRUE or FALSE of a logical column that has no null-if text
    // and whose number format its first value fixed: ClassifyValue reads either word as its
    // digit under every format, so the cell's flag says what it would make of it.
    bool IsPlainBooleanCell(int column, const TCellValue& cell);
    // The value of a logical column: "1" or "0", for PostgreSQL "True" or "False".
    TSqlValue BooleanValue(bool value) const;
    // A date cell into a date column of the given type.
    static TSqlValue DateCellValue(TFieldType type, const TCellValue& cell);
    std::string Literal(const TSqlValue& v) const;
    // ConvertDateValue of the column's field, remembered per column for the values it repeats.
    std::string ConvertColumnDate(int column, const std::string& text);
    // Forgets the column classes and converted dates, after a change to what decides them.
    void ForgetColumnClasses();
    std::string DateParamExpression(int column) const;
    void CheckUpdateKey() const;

    TTableStruct* tableStruct_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
    TNumberFormatParser numberParser_;
    std::vector<std::string> paramNames_;
    std::vector<std::string> paramExpressions_;
    std::vector<TNumberFormat> numberFormats_;
    TStringList dateColumns_, numberColumns_, lobColumns_;
    TStringList sourceNumberColumns_;
    std::vector<TColumnClass> columnClasses_;  // by column; empty until first needed
    std::vector<TFieldType> columnTypes_;      // by column, filled with columnClasses_
    std::vector<TDateMemo> dateMemos_;         // by column
    TKeyForm keyForm_;
    int keyColumn_ = -1;
};

// The first 26 characters of `name` (width − digits) + "_" + a three-digit number: one more
// than a "_n" tail cut off the name, else 1.
std::string NextUniqueName(const std::string& name, int width = 30, int digits = 4);
