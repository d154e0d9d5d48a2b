// USQLiteRecordSet.h — turns the result of a SELECT (or a table-info PRAGMA) into fields and
// records: each result column is described (name, origin, table, data type, length, scale,
// key and autoincrement flags) and the rows are read in blocks of RowsPerFetch, each value
// in the form of its field's data type. Dates and times stored as text are parsed here.
#pragma once
#include "UDrvRecordSet.h"
#include "ULiteCallVirtual.h"

class TSQLiteCommand;
class TSQLiteConnection;

constexpr int prAllAsText = 1003;
constexpr int prUnknownLengthAsString = 1022;
constexpr int prDetectTypesFromValues = 1023;

class TSQLiteRecordSet : public TDrvRecordSet {
public:
    TSQLiteRecordSet();
    ~TSQLiteRecordSet() override;

    void Prepare() override;
    void Close() override;

    bool SetProp(int id, const TDacValue& value) override;
    bool GetProp(int id, TDacValue& value) const override;

    // The first autoincrement field, or one whose origin is "rowid"; -1 when none.
    int FindIdentityField() const;

    // The date-time value of a text by the command's formats (0 when it cannot be read);
    // `nativeDate`: numbers are Julian days (with a fraction) or Unix seconds.
    static TDateTime ReadDateTimeText(const std::string& text, TDacDataType type, bool nativeDate,
                                      const std::string& dateFormat, char dateSeparator,
                                      const std::string& timeFormat, char timeSeparator, int* msecOut = nullptr);

    // The data type of a SQLite type code (FMT-BCD and BCD options decide numerics).
    TDacDataType DataTypeOfSQLiteType(int code) const;

protected:
    std::unique_ptr<TDrvCommand> CreateCommand() override;
    void Execute() override;
    void CreateFieldDescs() override;
    int FetchBlock(std::vector<TRecord>& block) override;
    bool NoMoreRows() const override;

    // The type lookups a descendant replaces with its own type map.
    virtual int GetDBType(const std::string& name, int& length, int& scale) const;
    virtual int GetDBTypeOfStorageClass(int storageClass) const;
    virtual int UnknownDBType() const;
    virtual TDacDataType DataTypeOfDBType(int code) const { return DataTypeOfSQLiteType(code); }

    TSQLiteCommand& LiteCommand();
    TSQLiteConnection& LiteConnection();

private:
    void DescribeColumn(int i, TFieldDesc& field);
    void DataTypeOfColumn(int dbType, int length, int scale, TFieldDesc& field);
    void DetectTypes();
    void ReadRow(TRecord& record);
    void ReadRowAsText(TRecord& record);
    // The column read as a date, time or date-time of `type`; null for an empty text.
    TDacValue ReadDateTime(int column, TDacDataType type);

    bool allAsText_ = false;
    bool unknownLengthAsString_ = false;
    bool detectTypesFromValues_ = false;
    std::vector<int> detect_;   // per column: -1 keep, 0 detect, else the detected data type
    bool preparedHere_ = false;
};
