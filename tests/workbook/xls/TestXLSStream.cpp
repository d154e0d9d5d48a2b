// Tests of the BIFF record stream: opening compound and plain files, versions, gathered
// reads across CONTINUE records, the write side, and every workbook of the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "XLSTestUtil.h"
#include "../../platform/TestPython.h"

using xlstest::Record;

namespace {

std::vector<uint8_t> Bof(uint16_t id, uint16_t version, uint16_t type = 0x0005) {
    std::vector<uint8_t> data = {uint8_t(version), uint8_t(version >> 8), uint8_t(type), uint8_t(type >> 8)};
    data.resize(id == brBOF ? 16 : 4);
    return data;
}

std::vector<uint8_t> SmallBiff8(uint16_t version = 0x0600) {
    return xlstest::JoinRecords({{brBOF, Bof(brBOF, version)}, {0x0022, {0, 0}}, {0x000A, {}}});
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opens `bytes` through a source stream; returns the version or the error text.
std::string OpenText(const std::vector<uint8_t>& bytes, TXLSStream& stream) {
    std::istringstream source(Text(bytes));
    stream.SetSourceStream(&source);
    try {
        const TExcelVersion v = stream.OpenRead("");
        stream.SetSourceStream(nullptr);
        return std::to_string(int(v));
    } catch (const Exception& e) {
        stream.SetSourceStream(nullptr);
        return e.Message();
    }
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

TEST(XLSStream, VersionOfPlainFilesAndTheirRefusal) {
    const struct { const char* what; std::vector<uint8_t> bytes; std::string result; } cases[] = {
        {"BIFF4", {0x09, 0x04, 6, 0, 0, 0, 0x10, 0}, "4"},
        {"BIFF3", {0x09, 0x02, 6, 0, 0, 0, 0x10, 0}, "3"},
        {"BIFF2", {0x09, 0x00, 4, 0, 2, 0, 0x10, 0}, "2"},
        {"plain BIFF8", SmallBiff8(), "6"},
        {"plain BIFF5", SmallBiff8(0x0500), "5"},
        {"text", Bytes("Name;Value\n1;2\n"), "The file is not an Excel workbook: it does not start with a BOF record"},
        {"html", Bytes("\xEF\xBB\xBF <HTML><body>"), "The file is not an Excel workbook: it is an HTML document"},
        {"xml", Bytes("<?xml version=\"1.0\"?><Workbook/>"), "The file is not an Excel workbook: it is an XML document"},
        {"zip", {'P', 'K', 3, 4, 20, 0}, "The file is not an Excel workbook: it is a zip package (an .xlsx workbook?)"},
        {"empty", {}, "The file is not an Excel workbook: it is empty"},
        {"other id", {0x09, 0x05, 0, 0}, "The file is not an Excel workbook: it does not start with a BOF record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSStream stream;
        EXPECT_EQ(OpenText(c.bytes, stream), c.result);
    }
    // The plain opener itself reports a file without BOF as xvNone.
    const TTestTempDir temp;
    const std::string path = temp.File("xls_text.xls");
    std::ofstream(path) << "just text";
    TXLSStream stream;
    EXPECT_EQ(stream.OpenPlain(path), xvNone);
}

TEST(XLSStream, VersionOfACompoundDocumentComesFromTheFirstBof) {
    const auto biff8 = SmallBiff8(), biff5 = SmallBiff8(0x0500);
    const struct { const char* what; std::vector<testcfb::Stream> streams; std::string result; } cases[] = {
        {"Workbook", {{"Workbook", biff8}}, "6"},
        {"both streams", {{"Book", biff5}, {"Workbook", biff8}}, "6"},
        {"BOOK holds BIFF8", {{"BOOK", biff8}}, "6"},
        {"Book", {{"Book", biff5}}, "5"},
        {"Workbook holds BIFF5", {{"workbook", biff5}}, "5"},
        {"unknown BOF version, by name", {{"Book", SmallBiff8(0x0700)}}, "5"},
        {"no workbook", {{"Data", biff8}}, "The file is not an Excel workbook"},
        {"no BOF", {{"Workbook", Bytes("<html>")}},
         "The file is not an Excel workbook: its workbook stream does not start with a BOF record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSStream stream;
        TExtraObjects extras;
        stream.SetExtraObjects(&extras);
        const std::string result = OpenText(testcfb::Build(c.streams).bytes, stream);
        EXPECT_EQ(result, c.result);
        if (result.size() == 1) {
            EXPECT_TRUE(stream.IsCompound());
            EXPECT_EQ(extras.Storage() != nullptr, true);
            EXPECT_EQ(stream.PeekRecId(), brBOF);
        }
    }
}

TEST(XLSStream, ExtraObjectsKeepTheOtherElements) {
    TXLSStream stream;
    TExtraObjects extras;
    stream.SetExtraObjects(&extras);
    const auto bytes = testcfb::Build({{"Workbook", SmallBiff8()}, {"Book", SmallBiff8(0x500)},
                                       {"\x05SummaryInformation", Bytes("x")}}).bytes;
    EXPECT_EQ(OpenText(bytes, stream), "6");
    EXPECT_EQ(extras.Names(), std::vector<std::string>{"\x05SummaryInformation"});
    extras.Clear();
    EXPECT_TRUE(extras.Empty());
    EXPECT_EQ(extras.Storage(), nullptr);
}

TEST(XLSStream, WriteRecordSplitsLongData) {
    TXLSStream stream;
    stream.OpenMemory();
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + i / 256);
    stream.WriteRecord(0x00FC, data.data(), int(data.size()));
    stream.WriteRecord(0x000A, nullptr, 0);
    const auto records = xlstest::SplitRecords(stream.Memory());
    ASSERT_EQ(records.size(), 4u);
    const struct { uint16_t id; size_t length; } expected[] = {{0x00FC, 8224}, {0x003C, 8224}, {0x003C, 3552}, {0x000A, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].id, expected[i].id) << i;
        EXPECT_EQ(records[i].data.size(), expected[i].length) << i;
    }
}

TEST(XLSStream, GatheredReadCrossesContinueRecords) {
    TXLSStream stream;
    stream.OpenMemory();
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 300);
    stream.WriteRecord(0x00FC, data.data(), int(data.size()));
    stream.Seek(0, 0);
    TBIFFHeader header;
    ASSERT_EQ(stream.ReadHeader(header), 4);
    stream.BeginContinueRead();
    EXPECT_THROW(stream.BeginContinueRead(), Exception);
    std::vector<uint8_t> got(10100);
    ASSERT_EQ(stream.Read(got.data(), 100), 100);
    // 8,124 bytes of this record, a CONTINUE header, 1,876 bytes of the next.
    ASSERT_EQ(stream.Read(got.data() + 100, 10000), 10000);
    EXPECT_EQ(stream.ContinuePos(), 1876);
    EXPECT_EQ(stream.GetPosition(), 4 + 8224 + 4 + 1876);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    // The rest, across the second CONTINUE, and a short read at the end.
    std::vector<uint8_t> rest(20000);
    EXPECT_EQ(stream.Read(rest.data(), 20000), 9900);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 9900, data.begin() + 10100));
    stream.EndContinueRead();
    EXPECT_EQ(stream.ContinuePos(), 0);
    EXPECT_EQ(stream.PeekRecId(), 0);
}

TEST(XLSStream, GatheredReadFollowsTheRealRecordLengths) {
    // A record of 10 bytes continued by records of 6 and 30 bytes, then an unrelated record.
    std::vector<Record> records = {{0x00FC, Bytes("0123456789")},
                                   {0x003C, Bytes("abcdef")},
                                   {0x0866, Bytes("FRTHEADER-14b.XYZ")},
                                   {0x0203, Bytes("number")}};
    TXLSStream stream;
    std::istringstream source(Text(xlstest::JoinRecords(records)));
    stream.SetSourceStream(&source);
    stream.OpenPlain("");
    TBIFFHeader header;
    stream.ReadHeader(header);
    stream.BeginContinueRead();
    char text[20] = {};
    ASSERT_EQ(stream.Read(text, 4), 4);
    ASSERT_EQ(stream.Read(text + 4, 15), 15);  // the 14-byte header of 0x0866 is dropped
    EXPECT_EQ(std::string(text), "0123456789abcdefXYZ");
    EXPECT_EQ(stream.ContinuePos(), 17);
    // A read beyond meets a record that is no continuation.
    EXPECT_THROW(
        {
            try {
                stream.Read(text, 2);
            } catch (const EFormatError& e) {
                EXPECT_EQ(e.Message(), "CONTINUE record is missing");
                throw;
            }
        },
        EFormatError);
}

TEST(XLSStream, WriteWithContinueSplitsAtTheMaximum) {
    TXLSStream stream;
    stream.OpenMemory();
    stream.BeginWriteWithContinue(0x00EB, 100);
    std::vector<uint8_t> data(250, 0x11);
    EXPECT_EQ(stream.Write(data.data(), 120), 0);
    stream.Write(data.data(), 130);
    stream.EndWriteWithContinue();
    stream.Write(data.data(), 3);  // no maximum any more: plain bytes
    const auto records = xlstest::SplitRecords(stream.Memory());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, 0x00EB);
    EXPECT_EQ(records[0].data.size(), 100u);
    EXPECT_EQ(records[1].id, 0x003C);
    EXPECT_EQ(records[1].data.size(), 100u);
    EXPECT_EQ(records[2].data.size(), 50u);
    EXPECT_EQ(stream.Memory().size(), 262u + 3);
}

TEST(XLSStream, SmallWritersAndReaders) {
    TXLSStream stream;
    stream.OpenMemory();
    stream.WriteMSOHeader(0xF, 2, 0x01020304, 0xF000);
    stream.WriteShortString(std::string("\x01" "A\0B\0", 5));
    stream.WriteShortString(std::string("\0xyz", 4));
    stream.WriteShortString("");
    stream.WriteDWord(0xA1B2C3D4);
    const std::vector<uint8_t> expected = {0x2F, 0x00, 0x00, 0xF0, 4, 3, 2, 1, 2, 1, 'A', 0, 'B', 0, 3, 0, 'x', 'y', 'z',
                                           0, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(stream.Memory(), expected);
    stream.Seek(0, 0);
    EXPECT_EQ(stream.PeekMSORecType(), 0xF000);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.Seek(-4, 2), 20);
    EXPECT_EQ(stream.PeekMSORecType(), 0xA1B2);
    EXPECT_EQ(stream.Seek(2, 1), 22);
    EXPECT_EQ(stream.PeekMSORecType(), 0);
    EXPECT_THROW(stream.Seek(-1, 0), EFormatError);

    const struct { std::vector<uint8_t> bytes; int count; const char* text; int consumed; } cases[] = {
        {{0x00, 0x41, 0x42, 0x43}, 3, "ABC", 4},
        {{0x01, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00}, 3, "ABC", 7},
        {{0x00, 0xE9}, 1, "\xC3\xA9", 2},                // one byte, widened without code page
        {{0x01, 0x3A, 0x04}, 1, "\xD0\xBA", 3},          // U+043A
    };
    for (const auto& c : cases) {
        TXLSStream s;
        std::istringstream source(Text(c.bytes));
        s.SetSourceStream(&source);
        s.OpenPlain("");
        std::string text;
        EXPECT_EQ(s.ReadUnicodeString(c.count, text), c.consumed);
        EXPECT_EQ(text, c.text);
        s.Seek(0, 0);
        EXPECT_THROW(s.ReadUnicodeString(c.count + 1, text), EFormatError);  // past the end
    }
}

TEST(XLSStream, TruncatedRecordDataIsAnError) {
    auto bytes = SmallBiff8();
    bytes.resize(bytes.size() - 5);  // the EOF record and a byte of DATEMODE's data are gone
    TXLSStream stream;
    ASSERT_EQ(OpenText(bytes, stream), "6");
    try {
        xlstest::ReadAllRecords(stream);
        FAIL() << "no error";
    } catch (const EFormatError& e) {
        EXPECT_EQ(e.Message(), "The file is truncated: record 0x0022 needs 2 data bytes, the stream ends after 1");
    }
}

// Every workbook of the corpus opens with the version of its first BOF (checked against
// python3-xlrd) and its records tile the workbook stream up to the EOF of the globals, or it
// is refused with a clear message.
TEST(XLSStream, OpensEveryCorpusWorkbook) {
    const std::filesystem::path dir = std::filesystem::path(QUILLMOOR_CORPUS_DIR) / "xls";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus";
    std::map<std::string, int> oracle;  // file -> xlrd's BIFF version (80, 70, 50, ...)
    const std::string python = "/usr/bin/python3";
    if (std::system((python + " -c 'import xlrd' 2>/dev/null").c_str()) == 0) {
        const std::string script =
            "import sys,os,xlrd\n"
            "for n in sorted(os.listdir(sys.argv[1])):\n"
            "  try:\n"
            "    b=xlrd.open_workbook(os.path.join(sys.argv[1],n),on_demand=True,logfile=open(os.devnull,'w'))\n"
            "    print(n,b.biff_version)\n"
            "  except Exception: pass\n";
        const TCaptureResult run = RunPythonOracle(script, {dir.string()}, "", false);
        ASSERT_TRUE(run.Started);
        std::istringstream lines(run.Output);
        std::string name;
        int version;
        while (lines >> name >> version) oracle[name] = version;
    }
    // The workbooks refused on opening, with words of the message; every other one opens.
    const std::map<std::string, std::string> refused = {
        {"OOM_alloc3.xls", "sector 4294967039"},
        {"too_small.xls", "does not start with a BOF record"},
    };
    // The workbooks whose version xlrd cannot tell (it cannot read them): every other one has it.
    const std::set<std::string> noVersion = {"OOM_alloc3.xls", "gh548_incorrect_sst_unique_count.xls",
                                             "issue_385.xls", "rc4cryptoapi_password.xls", "too_small.xls"};
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        const auto reason = refused.find(name);
        TXLSStream stream;
        TExcelVersion version;
        try {
            version = stream.OpenRead(item.path().string());
        } catch (const Exception& e) {
            if (reason == refused.end())
                ADD_FAILURE() << "refused: " << e.Message();
            else
                EXPECT_NE(e.Message().find(reason->second), std::string::npos) << e.Message();
            continue;
        }
        EXPECT_EQ(reason, refused.end()) << "opens although it is listed as refused";
        if (!oracle.empty()) {
            EXPECT_EQ(oracle.count(name) == 0, noVersion.count(name) == 1) << "xlrd's version: " << oracle.count(name);
        }
        if (oracle.count(name)) {
            const int biff = oracle[name];
            EXPECT_EQ(version, biff >= 80 ? xvExcel97 : biff >= 50 ? xvExcel50 : biff == 40 ? xvExcel40 : biff == 30 ? xvExcel30 : xvExcel21);
        }
        // The globals: records up to the first EOF, each inside the stream.
        TBIFFHeader header;
        std::vector<uint8_t> data;
        bool sawEof = false, sawFilePass = false;
        int64_t at = 0;
        try {
            while (!sawEof && stream.ReadHeader(header) == 4) {
                data.resize(header.length);
                ASSERT_LE(at + 4 + header.length, stream.Size());
                stream.ReadRecordData(data.data(), header.length);
                at += 4 + header.length;
                ASSERT_EQ(stream.GetPosition(), at);
                if (header.recId == 0x002F) {
                    sawFilePass = true;
                    HandleFilePass(stream, data.data(), data.size(), {});
                }
                sawEof = header.recId == 0x000A;
            }
            EXPECT_TRUE(sawEof);
            EXPECT_NE(name, "rc4cryptoapi_password.xls") << "its encryption is read although it is unsupported";
        } catch (const Exception& e) {
            // Only the CryptoAPI workbook fails here, as an unsupported encryption.
            EXPECT_EQ(name, "rc4cryptoapi_password.xls");
            EXPECT_TRUE(sawFilePass);
            EXPECT_EQ(e.Message(), "E1002: Unknown type of encryption (RC4 CryptoAPI encryption is not supported)");
        }
    }
}
