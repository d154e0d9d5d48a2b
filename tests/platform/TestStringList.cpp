#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "UException.h"
#include "UStreams.h"
#include "UStringList.h"
#include "UTextFile.h"

TEST(StringList, NameValuePairsMatchNamesWithoutCase) {
    TStringList list{"logfile=run.log", "Session=a=b.xlf", "flag"};
    EXPECT_EQ(list.Values("LOGFILE"), "run.log");
    EXPECT_EQ(list.Values("session"), "a=b.xlf");  // the first "=" splits
    EXPECT_EQ(list.Names(2), "flag");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.IndexOfName("flag"), -1);  // no "=": not a pair
    list.SetValue("session", "c.xln");
    EXPECT_EQ(list[1], "session=c.xln");
    list.SetValue("new", "1");
    EXPECT_EQ(list.Count(), 4);
    list.SetValue("new", "");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THROW(list[3], Exception);
}

TEST(StringList, TextSplitsEveryLineBreakKind) {
    TStringList list;
    list.SetText("a\r\nb\nc\rd\r\n");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[3], "d");
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
    list.SetText("\n\n");
    EXPECT_EQ(list.Count(), 2);  // two empty lines
}

TEST(TextFile, EncodingComesFromBomElseUtf8ElseAnsi) {
    const struct { const char* bytes; size_t size; TTextEncoding enc; const char* text; } cases[] = {
        {"\xEF\xBB\xBFh\xC3\xA9", 6, TTextEncoding::Utf8Bom, "h\xC3\xA9"},
        {"\xFF\xFEh\0\xE9\0", 6, TTextEncoding::Utf16LE, "h\xC3\xA9"},
        {"\xFE\xFF\0h\0\xE9", 6, TTextEncoding::Utf16BE, "h\xC3\xA9"},
        {"h\xC3\xA9", 3, TTextEncoding::Utf8, "h\xC3\xA9"},
        {"h\xE9", 2, TTextEncoding::Ansi, "h\xC3\xA9"},  // 1252, as the test environment says
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTextEncoding found = TTextEncoding::Utf8;
        EXPECT_EQ(DecodeText(std::string_view(c.bytes, c.size), &found), c.text);
        EXPECT_EQ(found, c.enc);
        EXPECT_EQ(EncodeText(c.text, c.enc), std::string(c.bytes, c.size));
    }
    EXPECT_EQ(EncodeText("a\xE2\x82\xAC\xD0\x96", TTextEncoding::Ansi), "a\x80?");  // € fits, Ж does not
}

TEST(TextFile, WritesAppendsAndReplacesWholeFiles) {
    TTestTempDir dir;
    const std::string f = dir.File("t.txt");
    AppendFileBytes(f, "a");
    AppendFileBytes(f, "b");
    EXPECT_EQ(ReadFileBytes(f), "ab");
    WriteFileBytesAtomic(f, "new");
    EXPECT_EQ(ReadFileBytes(f), "new");
    EXPECT_THROW(ReadFileBytes(dir.File("missing")), EFileError);
    EXPECT_THROW(WriteFileBytes(dir.File("no/such/folder"), "x"), EFileError);
    TStringList list{"x", "y"};
    list.SaveToFile(f);
    TStringList back;
    back.LoadFromFile(f);
    EXPECT_EQ(back.Join("|"), "x|y");
}

TEST(Streams, FileAndMemoryStreamsReadWriteAndSeek) {
    TTestTempDir dir;
    {
        TFileStream out(dir.File("s.bin"), TFileMode::Create);
        out.WriteText("0123456789");
        EXPECT_EQ(out.Size(), 10);
    }
    TFileStream in(dir.File("s.bin"), TFileMode::OpenRead);
    in.SetPosition(7);
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, 8), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(in.Read(buf, 8), 0u);
    EXPECT_THROW(in.ReadBuffer(buf, 1), EFileError);
    EXPECT_THROW(TFileStream(dir.File("none"), TFileMode::OpenRead), EFileError);

    TMemoryStream mem;
    mem.WriteText("hello");
    mem.SetPosition(1);
    mem.WriteText("EL");
    EXPECT_EQ(mem.Bytes(), "hELlo");
    mem.Seek(2, TSeekOrigin::End);
    mem.WriteText("!");
    EXPECT_EQ(mem.Bytes(), std::string("hELlo\0\0!", 8));
}
