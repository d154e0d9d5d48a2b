#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UCharsetHelpers.h"
#include "UDBKindNames.h"
#include "UException.h"
#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UStringHelpers.h"
#include "UTextFile.h"

TEST(StringHelpers, SplitText) {
    const struct { const char* text; const char* sep; const char* parts; int count; } cases[] = {
        {"a|b|", "|", "a,b,", 3},      // the empty remainder is a part
        {"", "|", "", 1},              // one empty part
        {"  a | b  ", "|", "a , b", 2},  // the text is trimmed, the parts are not
        {"abc", ",", "abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list{"old"};
        SplitText(c.text, c.sep, list);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.Join(","), c.parts);
    }
}

TEST(StringHelpers, TextRoutines) {
    const struct { std::string got, want; } cases[] = {
        {DequoteText("'abc", '\''), "abc"},
        {DequoteText("''", '\''), ""},
        {DequoteText("'it''s'", '\''), "it's"},
        {DequoteText("abc\"", '"'), "abc"},
        {DequoteText("plain", '"'), "plain"},
        {BytesToHex(std::string("\x00\x1F\xAB", 3)), "001FAB"},
        {TextBetween("key=[v]", "[", "]"), "v"},
        {TextBetween("key=[v", "[", "]"), ""},
        {TextAfter("ExcelToDbf", "To"), "Dbf"},
        {TextBefore("ExcelToDbf", "To"), "Excel"},
        {TextBefore("Excel", "To"), ""},
        {PadLeft("7", 3, '0'), "007"},
        {PadLeft("1234", 3, '0'), "1234"},
        {PadLeft("\xC3\xA9", 2, ' '), " \xC3\xA9"},  // one character, not two bytes
        {LineBreaksToSpaces("a\r\nb\nc"), "a  b c"},
        {RightText("abc\xC3\xA9", 2), "c\xC3\xA9"},
        {RemoveLastChars("abc\xC3\xA9", 1), "abc"},
        {RemoveTrailingChar("abc;", ';'), "abc"},
        {RemoveTrailingChar("a;bc", ';'), "a;bc"},
        {ShortenMiddle("short", 20, 5, 5), "short"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].want);
    }
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    EXPECT_EQ(ShortenMiddle(thirty, 20, 5, 5), "abcde   ......   z0123");
}

TEST(CharsetHelpers, EncodingsFromFirstBytes) {
    TTestTempDir dir;
    const struct { const char* name; std::string bytes; const char* bom; const char* encoding; } cases[] = {
        {"utf8bom", "\xEF\xBB\xBFx", "\xEF\xBB\xBF", "UTF-8"},
        {"le", "\xFF\xFEx\0", "\xFF\xFE", "Unicode"},
        {"be", "\xFE\xFF\0x", "\xFE\xFF", "Unicode Big Endian"},
        {"le-nobom", std::string("a\0b\0", 4), "", "Unicode"},
        {"be-nobom", std::string("\0a\0b", 4), "", "Unicode Big Endian"},
        {"three", std::string("\0a\0", 3), "", "UTF-8"},  // under 4 bytes: no guess
        {"ansi", "plain", "", "UTF-8"},
        {"one", "x", "", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = dir.File(c.name);
        WriteFileBytes(f, c.bytes);
        EXPECT_EQ(ReadFileBom(f), c.bom);
        EXPECT_EQ(GetFileEncodingName(f), c.encoding);
    }
    EXPECT_EQ(BomToEncodingName(""), "Ansi");
    EXPECT_THROW(ReadFileBom(dir.File("missing")), EFileError);
    TMemoryStream stream("abc");
    stream.SetPosition(1);
    EXPECT_EQ(ReadByteAt(stream, 3), 'c');
    EXPECT_EQ(ReadByteAt(stream, 4), 0);
    EXPECT_EQ(stream.Position(), 1);
}

TEST(FileHelpers, SizesNamesAndLines) {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    const struct { uint64_t size; const char* text; } sizes[] = {
        {1023, "1023 Bytes"},
        {1048575, "1023.999 KB"},  // printf rounding of 1023.99902...
        {1536, "1.500 KB"},
        {1048576, "1.000 MB"},
        {1073741824, "   1.000 GB"},
        {5ull * 1073741824 + 536870912, "   5.500 GB"},  // 64-bit sizes stay whole
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(FileSizeToText(s.size, fs), s.text);
    }
    fs.DecimalSeparator = ',';
    EXPECT_EQ(FileSizeToText(1536, fs), "1,500 KB");

    EXPECT_EQ(RemoveFileExt("/data/x.xls/book.xls"), "/data/x.xls/book");  // only the final one
    EXPECT_EQ(RemoveFileExt("/data/noext"), "/data/noext");
    EXPECT_EQ(ExtractFileBaseName("/data/Book 1.xlsx"), "Book 1");

    TTestTempDir dir;
    const std::string f = dir.File("lines.txt");
    EXPECT_EQ(TryCreateFile(f), "");
    EXPECT_EQ(ReadFileBytes(f), "\r\n");
    EXPECT_NE(TryCreateFile(dir.File("no/such/x.txt")), "");
    WriteLineToFile("first", f);
    AppendLineToFile("caf\xC3\xA9", f);
    EXPECT_EQ(ReadFileBytes(f), "first\r\ncaf\xE9\r\n");  // the ANSI page
    EXPECT_EQ(ReadFileText(f), "first\r\ncaf\xC3\xA9\r\n");
    EXPECT_EQ(GetFileSizeBytes(f), 13u);
    EXPECT_THROW(GetFileSizeBytes(dir.File("missing")), EFileError);
    EXPECT_EQ(GetFileModifiedTime(dir.File("missing")), EncodeDate(1601, 1, 1));
    ForceDirectoriesOf(dir.File("p/q/r"));
    EXPECT_TRUE(DirectoryExists(dir.File("p/q/r")));
}

TEST(MyIniFile, LongValuesAreCutAt307200Characters) {
    TTestTempDir dir;
    TMyIniFile ini(dir.File("session.xlf"));
    ini.WriteString("Load", "DestFields", std::string(400000, 'f'));
    ini.WriteString("Load", "Quoted", "'q'");
    EXPECT_EQ(ini.ReadString("Load", "DestFields", "").size(), 307200u);
    EXPECT_EQ(ini.ReadString("Load", "Quoted", ""), "'q'");
    EXPECT_EQ(ini.ReadString("load", "missing", "dflt"), "dflt");
    TIniFile& base = ini;
    EXPECT_EQ(base.ReadString("Load", "DestFields", "").size(), 307200u);  // the override holds
}

TEST(DBKindNames, KindsDisplayNamesClassAndParameterNames) {
    const struct { std::string got, want; } cases[] = {
        {ProviderToDBKind("PostgreSQL"), "Postgres"},
        {ProviderToDBKind("SQL Server"), "MsSql"},
        {ProviderToDBKind("MySQL"), "Mysql"},
        {ProviderToDBKind("SQLite"), "Sqlite"},
        {ProviderToDBKind("DBF"), "DBF"},
        {ProviderToDBKind("Oracle"), "Oracle"},
        {GetDBDisplayName("MsSql"), "SQL Server"},
        {GetDBDisplayName("Dbf"), "Dbf"},
        {GetDBKindByPrefix("My"), "Mysql"},
        {GetDBKindByPrefix("Ora"), "Oracle"},
        {GetDBKindByPrefix("PG"), "Postgres"},
        {GetDBKindByPrefix("Sql"), "MsSql"},
        {GetDBKindByPrefix("Mdb"), "Access"},
        {GetDBKindByPrefix("pg"), "pg"},  // exact case
        {GetDBKindByPrefix("Dbf"), "Dbf"},
        {MakeDBClassName("DBF", "DBHelper"), "UDBFDBHelper.TDBFDBHelper"},
        {MakeDBClassName("dbf provider", "Writer"), "UDBFWriter.TDBFWriter"},
        {MakeParamName("Order Date/Time"), "p_Order_Date_0"},
        {MakeParamName("a.b-c'd\r\ne(f)"), "p_a_b_c_de_f__0"},
        {MakeParamName(std::string(40, 'x')), "p_" + std::string(26, 'x') + "_0"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].want);
    }
}
