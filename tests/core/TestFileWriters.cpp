#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UBadFileCreator.h"
#include "UFileUtils.h"
#include "UTableStruct.h"
#include "UTextFile.h"
#include "UTimeHelpers.h"
#include "UTxtWriter.h"

namespace {

// Two columns, rows given as texts; the header flag as asked.
class TRowsReader : public TDataReader {
public:
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Names{"ID", "Na\"me"};
    std::string BadName;
    size_t At = 0;

    void Open() override {}
    void Close() override {}
    void GotoIndex(int index) override { At = size_t(index - 1); }
    bool HasNext() override { return At < Rows.size(); }
    void Next() override { ++At; }
    std::string GetFieldName(int index) override { return Names.at(size_t(index)); }
    std::string GetValue(int index) override { return Rows.at(At).at(size_t(index)); }
    int GetRecordCount() override { return int(Rows.size()); }
    int GetFieldCount() override { return int(Names.size()); }
    std::string GetSourceDescription() override { return "rows"; }
    std::string GetBadFileName() override { return BadName; }
};

TStringList Names(std::initializer_list<const char*> names) {
    TStringList list;
    for (const char* n : names) list.Add(n);
    return list;
}

}  // namespace

TEST(FileWriters, EachEncodingWritesItsMarkAndItsCodeUnits) {
    TTestTempDir dir;
    TScopedEnv ansi("QUILLMOOR_ANSI_CODEPAGE", "1252");
    const struct { const char* encoding; std::string expected; } cases[] = {
        {"ANSI", "\"\xC4\"\r\n"},
        {"UTF-8", "\"\xC3\x84\"\r\n"},
        {"UTF-8 + BOM", "\xEF\xBB\xBF\"\xC3\x84\"\r\n"},
        {"Unicode", std::string("\xFF\xFE\"\0\xC4\0\"\0\r\0\n\0", 12)},
        {"Unicode Big Endian", std::string("\xFE\xFF\0\"\0\xC4\0\"\0\r\0\n", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        TTxtWriter writer;
        writer.SetEncoding(c.encoding);
        writer.SetFileName(dir.File("out.txt"));
        writer.SetFieldNames(Names({"A"}));
        writer.BeforeWork();
        writer.NewRecord();
        writer.SetValue(0, "\xC3\x84");  // Ä
        writer.Write();
        writer.AfterWork();
        EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), c.expected);
    }
}

TEST(FileWriters, TextLinesQuoteEscapeAndDropLineBreaks) {
    TTestTempDir dir;
    TTableStruct source;
    source.TableName = "src";
    source.FieldNames = Names({"Text", "Amount", "Note"});
    source.FieldTypes = {{"Amount", ftFloat}};
    const struct { bool quoteAll, trailing, header; const char* expected; } cases[] = {
        {true, false, true, "\"Te\"\"xt\",\"Amount\",\"Note\"\r\n\"a\"\"b\",\"12.5\",\"one two\"\r\n"},
        {false, false, false, "\"a\"\"b\",12.5,\"one two\"\r\n"},  // numeric source field bare
        {true, true, false, "\"a\"\"b\",\"12.5\",\"one two\",\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TTxtWriter writer;
        writer.SetEncoding("UTF-8");
        writer.SetFileName(dir.File("lines.csv"));
        writer.InitBySourceTableStruct(source);
        if (c.header) writer.SetFieldNames(Names({"Te\"xt", "Amount", "Note"}));
        writer.SetWriteHeader(c.header);
        writer.SetQuoteAll(c.quoteAll);
        writer.SetTrailingDelimiter(c.trailing);
        writer.BeforeWork();
        writer.NewRecord();
        writer.SetValue(0, "a\"b");
        writer.SetValue(1, "12.5");
        writer.SetValue(2, "one\r\ntwo");
        writer.Write();
        writer.AfterWork();
        EXPECT_EQ(ReadFileBytes(dir.File("lines.csv")), c.expected);
        EXPECT_EQ(writer.SourceName(), "src");
    }
}

TEST(FileWriters, ExistingFileIsKeptAsBackupAndDateMacrosNameTheFile) {
    TTestTempDir dir;
    WriteFileBytes(dir.File("out.txt"), "first");
    WriteFileBytes(dir.File("out.txt.bak"), "older");
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetFileName(dir.File("sub/../out.txt"));
    writer.SetFieldNames(Names({"A"}));
    writer.BeforeWork();
    writer.AfterWork();
    EXPECT_EQ(ReadFileBytes(dir.File("out.txt.bak")), "first");
    EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "");

    TTxtWriter dated;
    dated.SetEncoding("UTF-8");
    dated.SetFileName(dir.File("new/out_#yyyy##mm##dd#.txt"));
    const std::string expected = dir.File("new/out_" + ReplaceDateMacros("#yyyy##mm##dd#") + ".txt");
    EXPECT_EQ(dated.FileName(), expected);
    EXPECT_EQ(dated.FileNameSpec(), dir.File("new/out_#yyyy##mm##dd#.txt"));
    EXPECT_EQ(dated.GetTargetDescription(), "To File: " + expected);
    dated.BeforeWork();  // creates the missing folder
    dated.AfterWork();
    EXPECT_TRUE(FileExists(expected));
}

TEST(BadFile, RowsAreQuotedHeaderNamesDoubleTheirQuotesAndReopeningAppends) {
    TTestTempDir dir;
    TRowsReader reader;
    reader.BadName = dir.File("in_bad.csv");
    reader.SetHasHeader(true);
    reader.Rows = {{"1", "say \"hi\""}, {"2", "two\r\nlines"}};
    WriteFileBytes(reader.BadName, "an earlier run\r\n");

    TBadFileCreator bad;
    bad.SetReader(&reader);
    bad.ResetContent();
    // The earlier file keeps its content until a row fails.
    EXPECT_EQ(ReadFileBytes(reader.BadName), "an earlier run\r\n");
    reader.At = 0;
    bad.WriteRecord();
    bad.AppendText("Batch failed: \xC3\xA9");
    reader.At = 1;
    bad.WriteRecord();
    bad.Finish();
    EXPECT_TRUE(bad.HasContent());
    EXPECT_EQ(ReadFileBytes(reader.BadName),
              "\xEF\xBB\xBF\"ID\",\"Na\"\"me\"\r\n\"1\",\"say \"\"hi\"\"\"\r\nBatch failed: \xC3\xA9\r\n\"2\",\"two lines\"\r\n");
    EXPECT_EQ(ReadFileBytes(reader.BadName + ".bak"), "an earlier run\r\n");
}

TEST(BadFile, NothingFailedLeavesNoFileAndNoHeaderWithoutTheFlag) {
    TTestTempDir dir;
    TRowsReader reader;
    reader.BadName = dir.File("quiet_bad.csv");
    reader.Rows = {{"1", "x"}};
    {
        TBadFileCreator bad;
        bad.SetReader(&reader);
        bad.ResetContent();
        bad.Finish();
        EXPECT_FALSE(FileExists(reader.BadName));
    }
    TBadFileCreator bad;
    bad.SetReader(&reader);
    bad.ResetContent();
    bad.WriteRecord();
    bad.Finish();
    EXPECT_EQ(ReadFileBytes(reader.BadName), "\xEF\xBB\xBF\"1\",\"x\"\r\n");
}

TEST(BadFile, UncreatableNameFallsBackToTheDocumentsFolder) {
    TTestUserHome home;
    // A "folder" that is a file: nobody, the superuser included, can create a file in it.
    const std::string notAFolder = home.Dir().File("plain");
    WriteFileBytes(notAFolder, "x");
    TRowsReader reader;
    reader.BadName = notAFolder + "/in_bad.csv";
    reader.Rows = {{"1", "x"}};
    TBadFileCreator bad;
    bad.SetReader(&reader);
    bad.ResetContent();
    bad.WriteRecord();
    bad.Finish();
    EXPECT_EQ(bad.FileName(), home.Dir().File("home/Documents/Quillmoor/in_bad.csv"));
    EXPECT_EQ(ReadFileBytes(bad.FileName()), "\xEF\xBB\xBF\"1\",\"x\"\r\n");
}
