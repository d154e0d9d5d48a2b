/*
 * Tests text-file handling: line counting for UTF-8 and UTF-16 files, the cached line count, line
 * splitting across block boundaries, preview text, and the file-name rules of TFileReader and
 * TFileSourceOptions. Utf16 turns UTF-8 text into UTF-16 bytes with a byte order mark.
 * ReadAllLines drains a TBlockTextReader set to a chosen block size. TCsvLineReader is a stub
 * whose field text is a letter chosen by index. TCsvSourceOptions hands the stub out, so the
 * options test can check which settings reach the reader.
 */
#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "UBlockTextReader.h"
#include "UException.h"
#include "UFileReader.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UTextFile.h"
#include "UTxtFileLineCounter.h"
#include "UUnicode.h"

namespace {

// Little endian writes FF FE, then the low byte of each code unit first; big endian writes FE FF,
// then the high byte first. For example, "a" in little endian becomes FF FE 61 00.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : Utf8ToUtf16(utf8)) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::vector<std::string> ReadAllLines(const std::string& file, size_t blockSize) {
    TBlockTextReader reader;
    // The block size is set before Open, and lines are read until HasNext turns false.
    reader.SetBlockSize(blockSize);
    reader.Open(file);
    std::vector<std::string> lines;
    while (reader.HasNext()) lines.push_back(reader.ReadLine());
    return lines;
}

// Three comma-separated columns per line; the reader's own columns are A, B, C.
class TCsvLineReader : public TFileReader {
public:
    void Open() override {}
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasNext() override { return false; }
    void Next() override {}
    int GetRecordCount() override { return 0; }
    // Index 0 gives "a", index 1 gives "b" and so on, so GetValue(1) in the reader test yields
    // "b".
    std::string GetFieldText(int index) override { return std::string(1, char('a' + index)); }
};

class TCsvSourceOptions : public TFileSourceOptions {
public:
    // Each call returns a new stub, which PrepareDataReader then configures from these options.
    std::unique_ptr<TDataReader> CreateDataReader() override { return std::make_unique<TCsvLineReader>(); }
};

}  // namespace

TEST(TextFiles, LineCountsFollowTheLineBreaksOfEachEncoding) {
    TTestTempDir dir;
    // A final break adds no line. A zero byte after the last break, or alone, counts as no line.
    // In UTF-16, only a whole code unit of 0A is a break, not a 0A byte inside another character.
    const struct { std::string bytes; int lines; const char* shows; } cases[] = {
        {"", 0, "empty file"},
        {"a", 1, "one byte"},
        {"a\nb", 2, "last line without break"},
        {"a\n", 1, "final break"},
        {"a\r\nb\r\n", 2, "CR LF"},
        {std::string("a\n\0", 3), 1, "a zero byte after the last break"},
        {std::string("\0", 1), 0, "a lone zero byte"},
        {Utf16("one\r\ntwo\r\n", false), 2, "UTF-16 LE with mark"},
        {Utf16("one\r\ntwo", false), 2, "UTF-16 LE, last line without break"},
        {Utf16("one\ntwo\n", true), 2, "UTF-16 BE with mark"},
        {Utf16("\xE4\xB8\x8A\n", false), 1, "a character whose low byte is 0A is no break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        WriteFileBytes(dir.File("t.txt"), c.bytes);
        EXPECT_EQ(TTxtFileLineCounter::CountLines(dir.File("t.txt")), c.lines);
    }
    // A missing file counts as 0 lines instead of throwing.
    EXPECT_EQ(GetFileLineCount(dir.File("missing.txt")), 0);
}

TEST(TextFiles, LineCountCacheCountsAgainWhenTheFileChanges) {
    TTestTempDir dir;
    const std::string file = dir.File("c.txt");
    WriteFileBytes(file, "1\n2\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(file), 2);
    // The count follows the rewritten file, and the repeated call must give the same answer.
    WriteFileBytes(file, "1\n2\n3\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(file), 3);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(file), 3);
}

TEST(TextFiles, BlockReaderKeepsLinesWholeAcrossBlockBoundaries) {
    TTestTempDir dir;
    // Lines of varied lengths over many boundaries of 1,000-byte blocks, one line longer than
    // three blocks, with characters of two, three and four UTF-8 bytes.
    std::vector<std::string> expected;
    std::string text;
    size_t i = 0;
    while (text.size() < 60000) {
        std::string line = std::to_string(i) + " \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 " + std::string(i % 97, 'x');
        if (i == 100) line += std::string(3500, 'L');
        expected.push_back(line);
        text += line + "\r\n";
        ++i;
    }
    expected.push_back("last without break");
    text += expected.back();
    const struct { const char* encoding; std::string bytes; } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + text},
        {"Unicode", Utf16(text, false)},
        {"Unicode Big Endian", Utf16(text, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        WriteFileBytes(dir.File("big.txt"), c.bytes);
        // The sizes 1,000 and 1,001 move every boundary to a different offset, and the default
        // size checks the usual path.
        for (size_t block : {size_t(1000), size_t(1001), TBlockTextReader::kBlockSize}) {
            SCOPED_TRACE(block);
            const auto lines = ReadAllLines(dir.File("big.txt"), block);
            ASSERT_EQ(lines.size(), expected.size());
            // FAIL returns from the test at the first differing line, so only one mismatch is
            // reported.
            for (size_t k = 0; k < lines.size(); ++k)
                if (lines[k] != expected[k]) FAIL() << "line " << k << " differs";
        }
    }
    // One real boundary of the default block size.
    std::string big;
    while (big.size() < TBlockTextReader::kBlockSize - 5) big += "0123456789abcdef\n";
    big += "straddles the boundary\nend";
    WriteFileBytes(dir.File("4mib.txt"), big);
    const auto lines = ReadAllLines(dir.File("4mib.txt"), TBlockTextReader::kBlockSize);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "straddles the boundary");
    EXPECT_EQ(lines.back(), "end");
}

TEST(TextFiles, PreviewShowsFirstAndLastLinesOrTheStart) {
    TTestTempDir dir;
    std::string text;
    for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "  \n";
    WriteFileBytes(dir.File("150.txt"), text);
    // For 150 lines, the preview shows the first 80 with trailing spaces removed, then a separator
    // holding "...", then the last 20 with their spaces kept. Every line ends in CR LF.
    const std::string preview = GetFilePreviewText(dir.File("150.txt"), 150);
    std::string expected;
    for (int i = 1; i <= 80; ++i) expected += "line " + std::to_string(i) + "\r\n";
    expected += "\r\n\r\n...\r\n\r\n\r\n";
    for (int i = 131; i <= 150; ++i) expected += "line " + std::to_string(i) + "  \r\n";
    EXPECT_EQ(preview, expected);

    const std::string wide(100000, 'w');
    WriteFileBytes(dir.File("wide.txt"), wide + "\n" + std::string(100000, 'v'));
    // A 100,000-byte first line fills the preview, so only that line and the separator appear, and
    // none of the last lines.
    EXPECT_EQ(GetFilePreviewText(dir.File("wide.txt"), 2), wide + "\r\n\r\n...\r\n\r\n\r\n");
    // LastLines keeps the last n CR LF lines, or the whole text when it has fewer.
    EXPECT_EQ(LastLines("a\r\nb\r\nc\r\n", 2), "b\r\nc\r\n");
    EXPECT_EQ(LastLines("a\r\nb\r\n", 2), "a\r\nb\r\n");
    EXPECT_EQ(ReadFileTail(dir.File("missing.txt"), 10), "");
    WriteFileBytes(dir.File("u16.txt"), Utf16("\xC3\xA4one\r\ntwo\r\n", false));
    // UTF-16 LE input comes back as UTF-8 text with CR LF line ends.
    EXPECT_EQ(ReadFirstLines(dir.File("u16.txt"), 5), "\xC3\xA4one\r\ntwo\r\n");
    EXPECT_EQ(ReadLastLines(dir.File("u16.txt"), 1), "two\r\n");
}

TEST(FileReader, ChecksTheFileNamesItsBadFileAndAddsTheFileNameColumn) {
    TTestTempDir dir;
    TCsvLineReader reader;
    // SetFileName throws one message for a missing file and a different one for an empty file.
    try {
        reader.SetFileName(dir.File("none.txt"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find file: " + dir.File("none.txt"));
    }
    WriteFileBytes(dir.File("empty.txt"), "");
    try {
        reader.SetFileName(dir.File("empty.txt"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The file is empty: " + dir.File("empty.txt"));
    }
    // The bad-file name is the base name plus _bad. Spreadsheet and .txt inputs get .csv, .csv
    // input gets .txt, and the upper-case extension shows the check ignores case.
    const struct { const char* name; const char* bad; } names[] = {
        {"list.xlsx", "list_bad.csv"}, {"list.XLSX", "list_bad.txt"}, {"list.xls", "list_bad.csv"},
        {"list.txt", "list_bad.csv"},  {"list.csv", "list_bad.txt"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        WriteFileBytes(dir.File(n.name), "a\nb\n");
        reader.SetFileName(dir.File(n.name));
        EXPECT_EQ(reader.GetBadFileName(), dir.File(n.bad));
    }
    // The reader now points at list.csv, whose two lines give a count of 2.
    EXPECT_EQ(reader.LineCount(), 2);
    EXPECT_EQ(reader.GetSourceDescription(), "From File: " + dir.File("list.csv"));

    // FileNameAsColumn adds a FileName field after the three named ones. Field 3 then holds the
    // file name, and WithoutExt drops its extension.
    reader.FieldNames.Add("A");
    reader.FieldNames.Add("B");
    reader.FieldNames.Add("C");
    reader.FileNameAsColumn = true;
    ASSERT_EQ(reader.GetFieldCount(), 4);
    EXPECT_EQ(reader.GetFieldName(3), "FileName");
    EXPECT_EQ(reader.GetValue(1), "b");
    EXPECT_EQ(reader.GetValue(3), "list.csv");
    reader.WithoutExt = true;
    EXPECT_EQ(reader.GetValue(3), "list");
}

TEST(FileSourceOptions, KeysPropertiesAndTheOlderDataFileKey) {
    TTestUserHome home;
    const std::string session = home.Dir().File("s.xlf");
    // The session holds only the older DataFile key, which LoadFromFile takes as the source file.
    // SourceName is derived from it without the extension.
    WriteFileBytes(session, "[Load]\r\nDataFile=/data/old.xls\r\n");
    TCsvSourceOptions options;
    options.LoadFromFile(session, "Load");
    EXPECT_EQ(options.GetSourceFile(), "/data/old.xls");
    EXPECT_EQ(options.SourceName, "old");
    EXPECT_EQ(options.GetSourceItemName(), "old.xls");
    EXPECT_EQ(options.GetSourceDescription(), "/data/old.xls");
    // Property names match regardless of case. A set URL replaces the file in the description, and
    // clearing SourceUrl brings back the file for the checks that follow.
    options.SetSourceProperty("URL", "http://127.0.0.1:1/x.xls");
    EXPECT_EQ(options.GetSourceProperty("url"), "http://127.0.0.1:1/x.xls");
    EXPECT_EQ(options.GetSourceProperty("DataFile"), "/data/old.xls");
    EXPECT_EQ(options.GetSourceDescription(), "http://127.0.0.1:1/x.xls");
    options.SourceUrl.clear();

    // A save and reload keeps the source file, and SameAs turns false once only the source file
    // differs.
    options.SetSourceFile("/data/new.xls");
    options.SaveToFile(session, "Load");
    TCsvSourceOptions loaded;
    loaded.LoadFromFile(session, "Load");
    EXPECT_EQ(loaded.GetSourceFile(), "/data/new.xls");
    EXPECT_TRUE(loaded.SameAs(options));
    loaded.SetSourceFile("/data/other.xls");
    EXPECT_FALSE(loaded.SameAs(options));

    // PrepareDataReader builds the reader through CreateDataReader and passes both flags to it.
    // The dynamic_cast confirms RawReader is the stub.
    options.FileNameAsColumn = true;
    options.WithoutExt = true;
    options.PrepareDataReader();
    auto* reader = dynamic_cast<TCsvLineReader*>(options.RawReader());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->FileNameAsColumn);
    EXPECT_TRUE(reader->WithoutExt);
}
