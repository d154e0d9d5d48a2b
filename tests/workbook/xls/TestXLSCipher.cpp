// Tests of encrypted workbooks: classification of FILEPASS records, password verification,
// the block key schedule kept in step with the stream position, and the FILEPASS handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "XLSTestUtil.h"

using xlstest::Record;

namespace {

std::string CorpusFile(const char* name) { return std::string(QUILLMOOR_CORPUS_DIR) + "/xls/" + name; }

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opens a compound document held in memory.
void OpenBytes(TXLSStream& stream, const std::vector<uint8_t>& bytes) {
    std::istringstream source(Text(bytes));
    stream.SetSourceStream(&source);
    stream.OpenRead("");
    stream.SetSourceStream(nullptr);
}

// The message of what `body` raises, or "" when it raises nothing.
template <typename F>
std::string ErrorOf(F body) {
    try {
        body();
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

std::vector<Record> PlainRecords() { return xlstest::SplitRecords(xlstest::WorkbookStreamOf(CorpusFile("plain.xls"))); }

}  // namespace

TEST(XLSCipher, ClassifiesFilePassRecords) {
    const struct { const char* what; std::vector<uint8_t> data; bool biff8; TXLSEncryption kind; } cases[] = {
        {"RC4", xlstest::MakeFilePass("x"), true, xeRC4},
        {"RC4 cut short", {1, 0, 1, 0, 1, 0, 9, 9}, true, xeUnknown},
        {"CryptoAPI 2.2", {1, 0, 2, 0, 2, 0}, true, xeRC4CryptoAPI},
        {"CryptoAPI 4.2", {1, 0, 4, 0, 2, 0}, true, xeRC4CryptoAPI},
        {"RC4 version 5.1", {1, 0, 5, 0, 1, 0}, true, xeUnknown},
        {"XOR in BIFF8", {0, 0, 0x34, 0x12, 0x78, 0x56}, true, xeXOR},
        {"BIFF5 key and hash", {0x34, 0x12, 0x78, 0x56}, false, xeXOR},
        {"type 2", {2, 0, 1, 0, 1, 0}, true, xeUnknown},
        {"empty", {}, true, xeUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyFilePass(c.data.data(), c.data.size(), c.biff8), c.kind);
    }
}

TEST(XLSCipher, VerifiesPasswordsOfAnyLength) {
    const std::string twenty = "abcdefghij0123456789";
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    const struct { std::string writtenWith, tried; bool accepted; } cases[] = {
        {"secret", "secret", true},
        {"secret", "Secret", false},
        {"secret", "", false},
        {twenty, twenty, true},                        // all 40 bytes of a 20-character password count
        {twenty, twenty.substr(0, 19), false},
        {forty, forty, true},
        {forty, forty.substr(0, 31), true},            // cut to 31 characters before hashing
        {forty.substr(0, 31), forty + "zzz", true},
        {forty, forty.substr(0, 30), false},
        {"\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writtenWith + " / " + c.tried);
        const auto filePass = xlstest::MakeFilePass(c.writtenWith);
        TXLSCipher cipher;
        EXPECT_EQ(cipher.VerifyPassword(filePass.data(), filePass.size(), c.tried), c.accepted);
    }
    TXLSCipher cipher;
    const auto filePass = xlstest::MakeFilePass("secret");
    EXPECT_FALSE(cipher.VerifyPassword(filePass.data(), 53, "secret"));  // record too short
}

TEST(XLSCipher, KeystreamFollowsThePositionAcrossBlocks) {
    // Enciphering a buffer in one go equals enciphering it piece by piece from any offsets,
    // forwards, backwards and across 1,024-byte boundaries.
    uint8_t salt[16] = {1, 2, 3};
    TXLSCipher whole;
    whole.DeriveKey("pw", salt);
    std::vector<uint8_t> expected(5000, 0);
    whole.Crypt(expected.data(), expected.size(), 0);
    const struct { int64_t start; size_t count; } pieces[] = {
        {1020, 10}, {0, 4}, {4000, 1000}, {1024, 1}, {2047, 2}, {3, 3000}, {1023, 1},
    };
    TXLSCipher cipher;
    cipher.DeriveKey("pw", salt);
    for (const auto& p : pieces) {
        SCOPED_TRACE(p.start);
        std::vector<uint8_t> part(p.count, 0);
        cipher.Crypt(part.data(), part.size(), p.start);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + p.start));
    }
    // Each block has a key of its own: no keystream repeats at the next block.
    EXPECT_FALSE(std::equal(expected.begin(), expected.begin() + 64, expected.begin() + 1024));
}

TEST(XLSCipher, EncryptedCopyOfAWorkbookReadsBackToItsRecords) {
    if (!std::filesystem::exists(CorpusFile("plain.xls"))) GTEST_SKIP() << "no corpus";
    const struct { const char* password; TXLSPasswordRequest request; std::string error; } cases[] = {
        {"TamarindLantern", {}, ""},      // the default password opens without one
        {"VelvetSweatshop", {}, ""},      // so does the format's own default
        {"Pa55word", {true, "Pa55word", nullptr, nullptr}, ""},
        {"Pa55word", {false, "", [](std::string& p) { p = "Pa55word"; }, nullptr}, ""},
        {"Pa55word", {}, "E1003: File is encrypted, password missing. If you think the file is unencrypted, try \"TamarindLantern\""},
        {"Pa55word", {true, "", nullptr, nullptr}, "E1003: File is encrypted, password missing. If you think the file is unencrypted, try \"TamarindLantern\""},
        {"Pa55word", {true, "pa55word", nullptr, nullptr}, "E1004: File is encrypted, password is wrong."},
        {"Pa55word", {true, "x", nullptr, [](int code, const std::string&) {
                          throw EFormatError("manager " + std::to_string(code));
                      }}, "manager 1004"},
    };
    const std::vector<Record> plain = PlainRecords();
    ASSERT_GT(plain.size(), 100u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " -> " + c.error);
        std::vector<Record> expected = plain;
        const std::vector<uint8_t> encrypted = xlstest::EncryptRecords(expected, c.password);
        // The encrypted stream differs from the plain one after the FILEPASS record.
        EXPECT_NE(xlstest::SplitRecords(encrypted)[5], expected[4]);
        TXLSStream stream;
        OpenBytes(stream, xlstest::WrapCompound(encrypted));
        ASSERT_EQ(stream.Version(), xvExcel97);
        std::vector<Record> got;
        EXPECT_EQ(ErrorOf([&] { got = xlstest::ReadAllRecords(stream, c.request); }), c.error);
        if (c.error.empty()) {
            EXPECT_TRUE(stream.Encrypted());
            EXPECT_TRUE(got == expected);
        } else {
            EXPECT_FALSE(stream.Encrypted());
        }
    }
}

TEST(XLSCipher, BofRecordsAcrossABlockBoundaryKeepTheCipherInStep) {
    // Globals, FILEPASS, a filler that puts the next BOF across offset 1,024 and a gathered
    // record across offset 2,048, then records that must decipher after them.
    std::vector<Record> records = {{brBOF, std::vector<uint8_t>(16, 0)}};
    records[0].data[1] = 0x06, records[0].data[2] = 0x05;
    const size_t filler = 1024 - (20 + 58 + 4) - 8;  // the BOF starts 8 bytes before the boundary
    records.push_back({0x00E1, std::vector<uint8_t>(filler, 0x41)});
    std::vector<uint8_t> sheetBof(16, 0);
    sheetBof[1] = 0x06, sheetBof[2] = 0x10;
    records.push_back({brBOF, sheetBof});
    records.push_back({0x0203, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}});
    std::vector<uint8_t> big(1000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i);
    records.push_back({0x00FC, std::vector<uint8_t>(big.begin(), big.begin() + 600)});
    records.push_back({0x003C, std::vector<uint8_t>(big.begin() + 600, big.end())});
    records.push_back({0x000A, {}});
    std::vector<Record> expected = records;
    const auto encrypted = xlstest::EncryptRecords(expected, "TamarindLantern");
    TXLSStream stream;
    OpenBytes(stream, xlstest::WrapCompound(encrypted));
    // Read as the record reader does, with the string table gathered across its CONTINUE.
    TBIFFHeader header;
    std::vector<Record> got;
    while (stream.ReadHeader(header) == 4) {
        Record r{header.recId, std::vector<uint8_t>(header.length)};
        if ((header.recId & 0xFF) == 0x09) {
            stream.ReadUnencrypted(r.data.data(), header.length);
        } else if (header.recId == 0x00FC) {
            r.data.resize(1000);
            stream.BeginContinueRead();
            ASSERT_EQ(stream.Read(r.data.data(), 1000), 1000);
            stream.EndContinueRead();
        } else {
            stream.ReadRecordData(r.data.data(), header.length);
        }
        if (header.recId == 0x002F) {
            ASSERT_EQ(HandleFilePass(stream, r.data.data(), r.data.size(), {}), "TamarindLantern");
            continue;
        }
        got.push_back(std::move(r));
    }
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[2], expected[2]);  // the sheet BOF, across the boundary, in clear
    EXPECT_EQ(got[3], expected[3]);
    EXPECT_EQ(got[4].data, big);     // gathered across the CONTINUE and offset 2,048
    EXPECT_EQ(got[5].id, 0x000A);
}

TEST(XLSCipher, UnsupportedEncryptionsAreNoPasswordErrors) {
    const struct { const char* what; std::vector<uint8_t> filePass; TExcelVersion version; const char* error; } cases[] = {
        {"type 2", {2, 0, 1, 0, 1, 0}, xvExcel97, "E1002: Unknown type of encryption (encryption type 2 is not supported)"},
        {"CryptoAPI", {1, 0, 2, 0, 2, 0, 0x24, 0, 0, 0}, xvExcel97,
         "E1002: Unknown type of encryption (RC4 CryptoAPI encryption is not supported)"},
        {"XOR", {0, 0, 0x34, 0x12, 0x78, 0x56}, xvExcel97, "E1002: Unknown type of encryption (XOR obfuscation is not supported)"},
        {"BIFF5", {0x34, 0x12, 0x78, 0x56}, xvExcel50, "E1002: Unknown type of encryption (XOR obfuscation is not supported)"},
        {"RC4 5.1", {1, 0, 5, 0, 1, 0}, xvExcel97,
         "E1002: Unknown type of encryption (RC4 encryption of version 5.1 is not supported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSStream stream;
        std::vector<uint8_t> bof = {0x09, 0x08, 16, 0, 0, uint8_t(c.version == xvExcel97 ? 6 : 5), 5, 0};
        bof.resize(20);
        std::istringstream source(Text(bof));
        stream.SetSourceStream(&source);
        ASSERT_EQ(stream.OpenRead(""), c.version);
        bool asked = false;
        TXLSPasswordRequest request{true, "secret", [&](std::string&) { asked = true; }, nullptr};
        EXPECT_EQ(ErrorOf([&] { HandleFilePass(stream, c.filePass.data(), c.filePass.size(), request); }), c.error);
        EXPECT_FALSE(asked);  // the password is never looked at
        EXPECT_FALSE(stream.Encrypted());
    }
}

TEST(XLSCipher, CryptoApiWorkbookOfTheCorpusIsUnsupported) {
    if (!std::filesystem::exists(CorpusFile("rc4cryptoapi_password.xls"))) GTEST_SKIP() << "no corpus";
    TXLSStream stream;
    ASSERT_EQ(stream.OpenRead(CorpusFile("rc4cryptoapi_password.xls")), xvExcel97);
    // Even with its right password the workbook is refused as an unsupported encryption.
    const TXLSPasswordRequest request{true, "Password1234_", nullptr, nullptr};
    EXPECT_EQ(ErrorOf([&] { xlstest::ReadAllRecords(stream, request); }),
              "E1002: Unknown type of encryption (RC4 CryptoAPI encryption is not supported)");
}

TEST(XLSCipher, WrongPasswordLeavesTheStreamUnchanged) {
    std::vector<Record> records = {{brBOF, std::vector<uint8_t>(16, 0)}, {0x0022, {1, 0}}, {0x000A, {}}};
    const auto encrypted = xlstest::EncryptRecords(records, "right");
    TXLSStream stream;
    OpenBytes(stream, xlstest::WrapCompound(encrypted));
    TBIFFHeader header;
    std::vector<uint8_t> data(64);
    stream.ReadHeader(header);
    stream.ReadUnencrypted(data.data(), header.length);
    stream.ReadHeader(header);
    ASSERT_EQ(header.recId, 0x002F);
    stream.ReadRecordData(data.data(), header.length);
    EXPECT_FALSE(stream.SetReadPassword(data.data(), header.length, "wrong"));
    EXPECT_FALSE(stream.Encrypted());
    const int64_t at = stream.GetPosition();
    // Still raw: the DATEMODE data reads as stored.
    stream.ReadHeader(header);
    uint8_t value[2];
    stream.ReadRecordData(value, 2);
    EXPECT_EQ(value[0], encrypted[at + 4]);
    EXPECT_EQ(value[1], encrypted[at + 5]);
    // The right password, given now, brings the cipher to the position first.
    stream.Seek(at, 0);
    EXPECT_TRUE(stream.SetReadPassword(data.data(), 54, "right"));
    stream.ReadHeader(header);
    stream.ReadRecordData(value, 2);
    EXPECT_EQ(value[0], 1);
    EXPECT_EQ(value[1], 0);
}
