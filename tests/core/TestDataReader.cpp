#include <gtest/gtest.h>

#include <cmath>

#include "UDataReader.h"
#include "UDataWriter.h"

namespace {

// Records 1 … total of one column whose value is the record number; total −1 reads as
// unknown but still ends after `rows` records.
class TCountingReader : public TDataReader {
public:
    TCountingReader(int total, int rows) : total_(total), rows_(rows) {}
    void Open() override { recNo_ = 1; }
    void Close() override {}
    void GotoIndex(int index) override { recNo_ = index; }
    bool HasNext() override { return recNo_ >= 1 && recNo_ <= rows_; }
    void Next() override { ++recNo_; }
    std::string GetFieldName(int index) override { return std::string(1, 'C').append(std::to_string(index)); }
    std::string GetValue(int index) override { return std::to_string(recNo_) + ":" + std::to_string(index); }
    int GetRecordCount() override { return total_; }
    int GetFieldCount() override { return 3; }
    bool IsTotalUnknown() override { return total_ < 0; }
    std::string GetSourceDescription() override { return "counting"; }
    std::string GetBadFileName() override { return ""; }

private:
    int total_, rows_;
};

// What the converter does: position on record 1 and read until the window's total is
// passed or the reader ends; the inner record numbers read.
std::vector<int> ReadWindow(TDataReader& reader) {
    std::vector<int> read;
    reader.Open();
    reader.GotoIndex(1);
    const int total = reader.GetRecordCount();
    while (reader.HasNext() && (total < 0 || reader.GetRecNo() <= total)) {
        read.push_back(std::stoi(reader.GetValue(0)));
        reader.Next();
    }
    return read;
}

}  // namespace

TEST(DataReader, RowWindowsOverKnownAndUnknownTotals) {
    const struct {
        int total, rows, start, limit, count;
        std::vector<int> read;
        const char* shows;
    } cases[] = {
        {100, 100, 11, 20, 20, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
         "a window inside the records"},
        {100, 100, 95, 20, 6, {95, 96, 97, 98, 99, 100}, "a window cut by the last record"},
        {100, 100, 101, 20, 0, {}, "a window past the end"},
        {100, 100, 1, 0, 0, {}, "limit 0 reads nothing, also on the first record"},
        {8, 8, 8, 5, 1, {8}, "skip 7 of 8 leaves one"},
        {-1, 6, 3, 2, 2, {3, 4}, "unknown total: the rows asked for"},
        {-1, 6, 5, 10, 10, {5, 6}, "unknown total: the reader's end comes first"},
        {-1, 6, 1, 0, 0, {}, "unknown total and limit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        TCountingReader inner(c.total, c.rows);
        TPartRowDataReader window(&inner, c.start, c.limit);
        EXPECT_EQ(window.GetRecordCount(), c.count);
        EXPECT_FALSE(window.IsTotalUnknown());
        EXPECT_EQ(ReadWindow(window), c.read);
    }
}

TEST(DataReader, RowWindowMapsRecordNumbers) {
    TCountingReader inner(100, 100);
    TPartRowDataReader window(&inner, 11, 20);
    window.Open();
    window.GotoIndex(1);
    EXPECT_EQ(inner.GetRecNo(), 11);
    EXPECT_EQ(window.GetRecNo(), 1);
    EXPECT_EQ(window.GetPositionText(), " Row 11");  // the source's own position
}

TEST(DataReader, ColumnMapShowsChosenColumns) {
    TCountingReader inner(3, 3);
    TStringList map{"2", "0", "-1"};
    TPartColumnDataReaderAdapter adapter;
    TDataReader* reader = adapter.NewReader(&inner, &map);
    reader->Open();
    EXPECT_EQ(reader->GetFieldCount(), 3);
    EXPECT_EQ(reader->GetFieldName(0), "C2");
    EXPECT_EQ(reader->GetFieldName(1), "C0");
    EXPECT_EQ(reader->GetFieldName(2), "");
    EXPECT_EQ(reader->GetValue(0), "1:2");
    EXPECT_EQ(reader->FilteredValue(1), "1:0");
    EXPECT_EQ(reader->GetValue(2), "");
    EXPECT_EQ(reader->GetDescription().rfind("FilterDataReader class TPartColumnDataReader\r\n DataReader class ", 0),
              0u);
    TDataReader* second = adapter.NewReader(&inner, &map);
    EXPECT_EQ(adapter.Current(), second);
}

// A wrapper over a source whose total is unknown passes that on (a converter that took the
// total -1 as known would stop before the first row); the row window knows its limit.
TEST(DataReader, WrappersPassAnUnknownTotalOnAndTheRowWindowKnowsItsLimit) {
    TCountingReader inner(-1, 5);
    TFilterDataReader filter(&inner);
    TPartRowDataReader window(&inner, 2, 3);
    EXPECT_TRUE(inner.IsTotalUnknown());
    EXPECT_TRUE(filter.IsTotalUnknown());
    EXPECT_FALSE(window.IsTotalUnknown());
    EXPECT_EQ(window.GetRecordCount(), 3);
}

namespace {
class TQueryReader : public TDBReader {
public:
    void Open() override {}
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasNext() override { return false; }
    void Next() override {}
    std::string GetFieldName(int) override { return ""; }
    std::string GetValue(int) override { return ""; }
    void SetFetchRows(int) override {}
    int GetFetchRows() override { return 0; }
};
}  // namespace

TEST(DataReader, DatabaseSourcesDescribeTheirTableOrQuery) {
    TQueryReader reader;
    reader.SourceKind = "Table";
    reader.TableName = "orders";
    EXPECT_EQ(reader.GetSourceDescription(), "From Table: orders");
    reader.SchemaName = "sales";
    EXPECT_EQ(reader.GetSourceDescription(), "From Table: sales.orders");
    reader.SourceKind = "Query";
    reader.QueryText = std::string(40, 'a') + std::string(240, 'b') + std::string(20, 'c');
    EXPECT_EQ(reader.GetSourceDescription(),
              "From Query: " + std::string(40, 'a') + "   ......   " + std::string(20, 'c'));
}

TEST(DataWriter, DefaultsAcceptEverything) {
    class TNamesOnly : public TDataWriter {
    public:
        TStringList names{"A", "B"};
        const TStringList& GetFieldNames() override { return names; }
    } writer;
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "x");
    writer.Write();
    EXPECT_EQ(writer.GetErrorCount(), 0);
    EXPECT_EQ(writer.GetTargetDescription(), "");
    EXPECT_TRUE(writer.NeedSourceTableStruct());
    EXPECT_FALSE(writer.NeedSourceSample());
    EXPECT_EQ(writer.GetFieldCount(), 2);
    EXPECT_EQ(writer.GetDescription().rfind("DataWriter class ", 0), 0u);
}

TEST(DataWriter, FastStringReplaceFlags) {
    const struct { const char* text; const char* pattern; const char* with; int flags; const char* result; } cases[] = {
        {"aAbA", "a", "x", 3, "xxbx"},       // every occurrence, either case
        {"aAbA", "a", "x", 1, "xAbA"},       // every occurrence of the same case
        {"aAbA", "A", "x", 0, "axbA"},       // the first occurrence only
        {"1212", "12", "345", 3, "345345"},  // digits are compared as they are
        {"abc", "z", "y", 1, "abc"},
        {"", "a", "b", 1, ""},
        {"aaaa", "aa", "b", 1, "bb"},        // non-overlapping
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FastStringReplace(c.text, c.pattern, c.with, c.flags), c.result);
    }
}

TEST(DataWriter, HexWithLetters) {
    EXPECT_TRUE(IsHexWithLetters("1F"));
    EXPECT_FALSE(IsHexWithLetters("19"));
    EXPECT_FALSE(IsHexWithLetters("1f"));
    EXPECT_FALSE(IsHexWithLetters(""));
}

namespace {

// A reader whose column 1 holds a stored number beside its text.
class TTypedReader : public TCountingReader {
public:
    TTypedReader() : TCountingReader(3, 3) {}
    void FilteredCell(int index, TCellValue& cell) override {
        if (index != 1) return TCountingReader::FilteredCell(index, cell);
        cell.Kind = ckNumber;
        cell.Number = 2.6;
        cell.Text = "3";
    }
};

// The text and what the cell stores reach the writer; a writer of texts gets the text.
class TTextWriter : public TDataWriter {
public:
    const TStringList& GetFieldNames() override { return names_; }
    void SetValue(int index, const std::string& text) override { texts.push_back(std::to_string(index) + "=" + text); }
    std::vector<std::string> texts;

private:
    TStringList names_;
};

}  // namespace

TEST(DataReader, CellsPassTheWrappersWithWhatTheyStore) {
    TTypedReader inner;
    inner.Open();
    const TStringList map{"1", "-1", "0"};
    TPartColumnDataReader columns(&inner, &map);
    TPartRowDataReader rows(&columns, 1, 10);
    TCellValue cell;
    rows.FilteredCell(0, cell);
    EXPECT_EQ(cell.Kind, ckNumber);
    EXPECT_EQ(cell.Number, 2.6);
    EXPECT_EQ(cell.Text, "3");
    rows.FilteredCell(1, cell);  // a column the source no longer has
    EXPECT_EQ(cell.Kind, ckShown);
    EXPECT_EQ(cell.Text, "");
    rows.FilteredCell(2, cell);  // a reader of texts hands over the text alone
    EXPECT_EQ(cell.Kind, ckShown);
    EXPECT_EQ(cell.Text, "1:0");
    TTextWriter writer;
    columns.FilteredCell(0, cell);
    writer.SetCell(4, cell);
    EXPECT_EQ(writer.texts, std::vector<std::string>{"4=3"});
}

// Date serials to date-times: the 1900 system counts a 29 February 1900 (serial 60) that has
// no date-time, the 1904 system starts four years later.
TEST(CellValue, DateSerialsToDateTimes) {
    const struct { double serial; bool date1904; bool ok; const char* date; } cases[] = {
        {0, false, true, "1899-12-30 00:00"},
        {0.75, false, true, "1899-12-30 18:00"},
        {1, false, true, "1900-01-01 00:00"},
        {59.5, false, true, "1900-02-28 12:00"},
        {60, false, false, ""},
        {60.99, false, false, ""},
        {61, false, true, "1900-03-01 00:00"},
        {43831.75, false, true, "2020-01-01 18:00"},
        {0, true, true, "1904-01-01 00:00"},
        {59, true, true, "1904-02-29 00:00"},
        {2958465.99, false, true, "9999-12-31 23:45"},
        {2958466, false, false, ""},
        {-693594, false, false, ""},
        {1e300, false, false, ""},
        {std::nan(""), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        TCellValue cell;
        cell.Kind = ckDate;
        cell.Number = c.serial;
        cell.Date1904 = c.date1904;
        TDateTime dt = -1;
        ASSERT_EQ(CellDateTime(cell, dt), c.ok);
        if (c.ok) {
            EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", dt, TFormatSettings::UsEnglish()), c.date);
        }
    }
}
