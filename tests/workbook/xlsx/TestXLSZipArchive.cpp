// The zip archive: archives made by Python's zipfile read back; damaged ones fail clearly;
// written ones pass unzip -t and zipfile's testzip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <zlib.h>

#include "UException.h"
#include "UXLSZipArchive.h"
#include "UXLSZipArchiveIntf.h"
#include "XlsxTestHelpers.h"

namespace {

std::string ReadEntry(TXLSZipArchive& zip, const std::string& name) {
    const int i = zip.FindFile(name);
    EXPECT_GE(i, 0) << name;
    if (i < 0) return std::string();
    TMemoryStream out;
    zip.Items(i).ExtractToStream(out);
    return out.Bytes();
}

std::string ErrorOpening(const std::string& bytes) {
    try {
        TMemoryStream s(bytes);
        TXLSZipArchive zip;
        zip.LoadFromStream(s);
        for (int i = 0; i < zip.Count(); ++i) {
            TMemoryStream out;
            zip.Items(i).ExtractToStream(out);
        }
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// A text of 160,291 bytes that deflates about six times, several deflate blocks long.
std::string SampleText() {
    std::string s;
    for (int i = 0; i < 6000; ++i) s += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 1009) + "</v></c>";
    return s;
}

std::string RawDeflate(const std::string& text) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, uLong(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Kept compressed bytes of the entry "e.xml", stated to inflate to `text`.
TXLSZipEntryData Deflated(std::string compressed, const std::string& text) {
    return TXLSZipEntryData{"e.xml", std::move(compressed), 8,
                            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))),
                            uint32_t(text.size())};
}

// Reads the stream to its end in reads of `chunk` bytes.
std::string ReadInChunks(TStream& in, size_t chunk) {
    std::string all, part(chunk, '\0');
    while (const size_t got = in.Read(part.data(), chunk)) all.append(part, 0, got);
    return all;
}

const char* kMakeArchives = R"PY(
import zipfile, io
big = ''.join('row %d;' % i for i in range(20000)).encode()
# Archive comment, deflated and stored entries, a name with capitals.
with zipfile.ZipFile('comment.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/Workbook.xml', big)
    z.writestr(zipfile.ZipInfo('stored.txt'), b'stored bytes', compress_type=zipfile.ZIP_STORED)
    z.writestr('empty.txt', b'')
    z.comment = b'C' * 1000
# Stored only.
with zipfile.ZipFile('stored.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('a.bin', bytes(range(256)) * 10)
    z.writestr('b/c.bin', b'xyz')
# Data descriptors: written to a stream that cannot seek.
class NoSeek(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open('descriptor.zip', 'wb') as f:
    with zipfile.ZipFile(NoSeek(f), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('data.txt', big)
        z.writestr('small.txt', b'tiny')
# Methods other than stored and deflated (bzip2, LZMA).
with zipfile.ZipFile('bzip2.zip', 'w', zipfile.ZIP_BZIP2) as z:
    z.writestr('x.txt', b'compressed with bzip2')
with zipfile.ZipFile('lzma.zip', 'w', zipfile.ZIP_LZMA) as z:
    z.writestr('xl/worksheets/sheet1.xml', b'<worksheet/>')
open('big.txt', 'wb').write(big)
)PY";

class ZipArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HaveOraclePython()) return;
        temp_ = std::make_unique<TTestTempDir>();
        dir_ = temp_->Path();
        made_ = RunPython(dir_, kMakeArchives);
    }
    void SetUp() override {
        REQUIRE_PYTHON();
        ASSERT_TRUE(made_);
    }
    static std::string Path(const char* name) { return (dir_ / name).string(); }
    static void TearDownTestSuite() { temp_.reset(); }
    static inline std::unique_ptr<TTestTempDir> temp_;
    static inline std::filesystem::path dir_;
    static inline bool made_ = false;
};

}  // namespace

TEST_F(ZipArchiveTest, ReadsArchiveCommentStoredAndCaseVariants) {
    TXLSZipArchive zip;
    zip.LoadFromFile(Path("comment.zip"));
    ASSERT_EQ(zip.Count(), 3);
    EXPECT_EQ(zip.EndRecord().Comment, std::string(1000, 'C'));
    EXPECT_EQ(ReadEntry(zip, "XL/WORKBOOK.XML"), ReadAll(dir_ / "big.txt"));
    EXPECT_EQ(ReadEntry(zip, "xl/workbook.xml"), ReadAll(dir_ / "big.txt"));
    EXPECT_EQ(ReadEntry(zip, "Stored.TXT"), "stored bytes");
    EXPECT_EQ(ReadEntry(zip, "empty.txt"), "");
    EXPECT_EQ(zip.FindFile("xl/workbook.xm"), -1);
}

TEST_F(ZipArchiveTest, ReadsStoredOnlyArchiveByteForByte) {
    TXLSZipArchive zip;
    zip.LoadFromFile(Path("stored.zip"));
    std::string expected;
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 256; ++i) expected += char(i);
    EXPECT_EQ(ReadEntry(zip, "a.bin"), expected);
    EXPECT_EQ(ReadEntry(zip, "b/c.bin"), "xyz");
}

TEST_F(ZipArchiveTest, ReadsDataDescriptorEntries) {
    TXLSZipArchive zip;
    zip.LoadFromFile(Path("descriptor.zip"));
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_TRUE(zip.Items(0).Central().Flags & 8);
    EXPECT_EQ(ReadEntry(zip, "data.txt"), ReadAll(dir_ / "big.txt"));
    EXPECT_EQ(ReadEntry(zip, "small.txt"), "tiny");
}

// An entry of another method is refused when opened, naming the entry and the method.
TEST_F(ZipArchiveTest, AnUnsupportedMethodIsNamed) {
    const struct { const char* archive; const char* message; } cases[] = {
        {"bzip2.zip", "ZIP entry \"x.txt\" is compressed with method 12 (bzip2), which can not be read: only "
                      "stored and deflated entries are supported"},
        {"lzma.zip", "ZIP entry \"xl/worksheets/sheet1.xml\" is compressed with method 14 (LZMA), which can not "
                     "be read: only stored and deflated entries are supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        TXLSZipArchive zip;
        zip.LoadFromFile(Path(c.archive));
        TXLSZipFile& f = zip.Items(0);
        try {
            f.OpenData();
            FAIL() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        char b[4];
        EXPECT_THROW(f.Read(b, 4), Exception);
    }
}

TEST_F(ZipArchiveTest, InterleavedReadsOfTwoEntries) {
    TXLSZipArchiveIntfXLS intf;
    TFileStream file(Path("comment.zip"), TFileMode::OpenRead);
    intf.OpenRead(file);
    auto a = intf.OpenFile("xl/workbook.xml");
    auto b = intf.OpenFile("stored.txt");
    std::string ra, rb;
    char buf[7];
    for (;;) {
        const size_t na = a->Read(buf, sizeof buf);
        ra.append(buf, na);
        const size_t nb = b->Read(buf, 1);
        rb.append(buf, nb);
        if (na == 0 && nb == 0) break;
    }
    EXPECT_EQ(ra, ReadAll(dir_ / "big.txt"));
    EXPECT_EQ(rb, "stored bytes");
    try {
        intf.OpenFile("[Content_Types].xml");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find file [Content_Types].xml in ZIP");
    }
}

// Damage made by changing bytes of a good archive: each gives a clear error, never a crash.
TEST_F(ZipArchiveTest, DamagedArchivesRaiseClearErrors) {
    const std::string good = ReadAll(dir_ / "comment.zip");
    const size_t endAt = good.size() - 22 - 1000;
    ASSERT_EQ(good.substr(endAt, 4), "PK\x05\x06");
    auto patch32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
        return s;
    };
    auto patch16 = [](std::string s, size_t at, uint16_t v) {
        s[at] = char(v & 0xFF), s[at + 1] = char(v >> 8);
        return s;
    };
    const size_t cdAt = good.find("PK\x01\x02");
    // The first entry's data: the deflated workbook text starts after its 30-byte header and name.
    const size_t dataAt = 30 + std::strlen("xl/Workbook.xml");
    std::string flipped = good;
    flipped[dataAt + 100] ^= 0x55;
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"entry count larger than the directory", patch16(patch16(good, endAt + 8, 400), endAt + 10, 400),
         "File is not a valid ZIP file"},
        {"directory offset past the end", patch32(good, endAt + 16, 0x7FFFFFF0), "File is not a valid ZIP file"},
        {"compressed size past the end", patch32(good, cdAt + 20, 0x7FFFFFF0),
         "ZIP entry \"xl/Workbook.xml\": data runs past the end of the archive"},
        {"uncompressed size too small", patch32(good, cdAt + 24, 10),
         "ZIP entry \"xl/Workbook.xml\" is damaged: it inflates to more than its stated 10 bytes"},
        {"uncompressed size too large", patch32(good, cdAt + 24, 1000000),
         "ZIP entry \"xl/Workbook.xml\" is damaged: 188890 bytes instead of 1000000"},
        {"uncompressed size far too large", patch32(good, cdAt + 24, 10000000),
         "ZIP entry \"xl/Workbook.xml\" would inflate from 45901 to 10000000 bytes, more than 100 times its "
         "compressed size: the file is damaged or built to exhaust memory"},
        {"wrong CRC", patch32(good, cdAt + 16, 0x12345678), "ZIP entry \"xl/Workbook.xml\" is damaged: CRC-32 mismatch"},
        {"local header offset wrong", patch32(good, cdAt + 42, 5), "Unknown zip file"},
        {"multi-disk", patch16(good, endAt + 4, 1), "Multi-disk ZIP archives are not supported"},
        {"name length past the directory", patch16(good, cdAt + 28, 60000), "File is not a valid ZIP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOpening(c.bytes), c.message);
    }
    EXPECT_NE(ErrorOpening(flipped).find("ZIP entry \"xl/Workbook.xml\" is damaged"), std::string::npos);
    // Truncated: every prefix of the archive opens or fails with a message; none crashes.
    for (size_t cut = 0; cut < good.size(); cut += 97) ErrorOpening(good.substr(0, cut));
    EXPECT_EQ(ErrorOpening(good.substr(0, 2000)),
              "ZIP file is truncated: entry \"xl/Workbook.xml\" ends past the end of the file");
}

TEST_F(ZipArchiveTest, HeadlessArchiveIsRecoveredByScan) {
    const std::string good = ReadAll(dir_ / "stored.zip");
    const size_t cdAt = good.find("PK\x01\x02");
    TMemoryStream s(good.substr(0, cdAt));
    TXLSZipArchive zip;
    zip.LoadFromStream(s);
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_EQ(ReadEntry(zip, "b/c.bin"), "xyz");
}

TEST(ZipArchive, ForeignStreamOpensWithNoEntries) {
    std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ole.resize(4096, '\0');
    TMemoryStream s(ole);
    TXLSZipArchive zip;
    zip.LoadFromStream(s);
    EXPECT_EQ(zip.Count(), 0);
}

TEST(ZipArchive, WrittenArchivePassesIndependentCheckers) {
    const TTestTempDir temp;
    const std::filesystem::path dir = temp.Path();
    const std::string path = (dir / "out.zip").string();
    std::string big;
    for (int i = 0; i < 50000; ++i) big += "line " + std::to_string(i) + "\n";
    {
        TFileStream out(path, TFileMode::Create);
        TXLSZipArchiveIntfXLS intf;
        intf.OpenWrite(out);
        TMemoryStream data(big);
        intf.AddStream("docs/big.txt", data);
        TMemoryStream empty;
        intf.AddStreamIn("", "empty.txt", empty);
        TStream& w = intf.CreateFileIn("xl/", "/parts/written.xml");
        w.WriteText("<a>streamed</a>");
        intf.CloseFile(w);
        TMemoryStream foreign;
        EXPECT_THROW(intf.CloseFile(foreign), Exception);
        TMemoryStream dup(std::string("x"));
        try {
            intf.AddStream("DOCS/BIG.TXT", dup);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Duplicate file \"DOCS/BIG.TXT\" in Zip");
        }
        intf.Close();
    }
    TXLSZipArchive zip;
    zip.LoadFromFile(path);
    ASSERT_EQ(zip.Count(), 3);
    EXPECT_EQ(ReadEntry(zip, "docs/big.txt"), big);
    EXPECT_EQ(ReadEntry(zip, "xl/parts/written.xml"), "<a>streamed</a>");
    EXPECT_EQ(ReadEntry(zip, "empty.txt"), "");
    if (::access("/usr/bin/unzip", X_OK) == 0) {
        EXPECT_EQ(std::system(("/usr/bin/unzip -tq '" + path + "' >/dev/null").c_str()), 0);
    }
    if (HaveOraclePython()) {
        EXPECT_TRUE(RunPython(dir, "import zipfile\nz = zipfile.ZipFile('out.zip')\nassert z.testzip() is None\n"
                                   "assert z.read('docs/big.txt').count(b'line ') == 50000\n"));
    }
}

// An entry may inflate to at most 100 times its compressed size (and any entry to 4 KiB):
// memory stays in proportion to the file.
TEST(ZipArchive, AnEntryThatInflatesPastTheRatioIsRefused) {
    const struct { const char* name; std::string data; bool refused; } cases[] = {
        {"zeros.bin", std::string(4 << 20, '\0'), true},        // about 1,000 times
        {"tiny.bin", std::string(4096, 'a'), false},            // small: whatever its ratio
        {"text.txt", [] {                                       // about 10 times
             std::string s;
             for (int i = 0; i < 200000; ++i) s += "row " + std::to_string(i * 7919 % 100003) + ";";
             return s;
         }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream archive;
        {
            TXLSZipArchive zip;
            zip.OpenWrite(archive);
            TMemoryStream data(c.data);
            zip.AddFile(c.name, data);
            zip.Close();
        }
        archive.SetPosition(0);
        TXLSZipArchive zip;
        zip.LoadFromStream(archive);
        const TCentralDirectoryFile& entry = zip.Items(0).Central();
        const bool over = entry.UncompressedSize > 4096 && entry.UncompressedSize > 100ull * entry.CompressedSize;
        EXPECT_EQ(over, c.refused) << entry.UncompressedSize << " from " << entry.CompressedSize;
        TMemoryStream out;
        if (!c.refused) {
            zip.Items(0).ExtractToStream(out);
            EXPECT_EQ(out.Bytes(), c.data);
            continue;
        }
        try {
            zip.Items(0).ExtractToStream(out);
            FAIL() << "inflated";
        } catch (const EFormatError& e) {
            EXPECT_EQ(e.Message(), "ZIP entry \"zeros.bin\" would inflate from " +
                                       std::to_string(entry.CompressedSize) +
                                       " to 4194304 bytes, more than 100 times its compressed size: the file is "
                                       "damaged or built to exhaust memory");
        }
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(ZipArchive, NormalisesNamesForWriting) {
    EXPECT_EQ(TXLSZipArchive::NormalizeName("a\\b\\c.xml"), "a/b/c.xml");
    EXPECT_EQ(TXLSZipArchive::NormalizeName("C:\\dir\\c.xml"), "dir/c.xml");
    EXPECT_EQ(TXLSZipArchive::NormalizeName("\\\\server\\share\\dir\\c.xml"), "dir/c.xml");
}

// Deflate data as damage or a cut leaves it: each gives its message, naming the fault as zlib
// names it, and every later read gives the same message again.
TEST(ZipInflater, DamagedOrShortDeflateDataIsNamed) {
    const std::string text = SampleText();
    const std::string good = RawDeflate(text);
    // The few bytes of made-up streams are stated to inflate to the sample's first 4 KB (an entry
    // that small may inflate whatever its ratio); the cut ones to the whole sample.
    const size_t small = 4096, whole = text.size();
    const struct { const char* what; std::string data; size_t stated; const char* message; } cases[] = {
        {"reserved block type", std::string("\x07\x00", 2), small,
         "ZIP entry \"e.xml\" is damaged: invalid block type"},
        {"stored block whose length check fails", std::string("\x01\x05\x00\x00\x00hello", 10), small,
         "ZIP entry \"e.xml\" is damaged: invalid stored block lengths"},
        // A fixed block: the literal "a", then a copy from two bytes back.
        {"distance before the start", std::string("\x4b\x04\x42\x00", 4), small,
         "ZIP entry \"e.xml\" is damaged: invalid distance too far back"},
        // A dynamic block whose code length code gives four symbols a code of one bit each.
        {"code lengths code over-subscribed", std::string("\x05\x00\x92\x04", 4), small,
         "ZIP entry \"e.xml\" is damaged: invalid code lengths set"},
        {"no data at all", std::string(), small, "ZIP entry \"e.xml\" is truncated"},
        {"cut in the middle", good.substr(0, good.size() / 2), whole, "ZIP entry \"e.xml\" is truncated"},
        {"last byte missing", good.substr(0, good.size() - 1), whole, "ZIP entry \"e.xml\" is truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSZipInflater in(Deflated(c.data, text.substr(0, c.stated)));
        char buffer[65536];
        for (int read = 0; read < 2; ++read) {
            try {
                while (in.Read(buffer, sizeof buffer) != 0) {}
                FAIL() << "read to the end";
            } catch (const EFormatError& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
    }
}

// What an intact stream does at its end: data after it is ignored; one that ends before or
// after its stated size, or whose CRC-32 differs, fails in the read that reaches its end, even
// a read of exactly its stated size.
TEST(ZipInflater, TheStreamsEndIsChecked) {
    const std::string text = SampleText();
    const std::string good = RawDeflate(text);
    const auto withSize = [&](uint32_t size) {
        TXLSZipEntryData d = Deflated(good, text);
        d.UncompressedSize = size;
        return d;
    };
    TXLSZipEntryData wrongCrc = Deflated(good, text);
    wrongCrc.Crc32 ^= 1;
    const struct { const char* what; TXLSZipEntryData data; const char* message; } cases[] = {
        {"data after the stream", Deflated(good + "PK\x07\x08 trailing", text), ""},
        {"stream ends before its size", withSize(uint32_t(text.size() + 1)),
         "ZIP entry \"e.xml\" is damaged: 160291 bytes instead of 160292"},
        {"stream goes on past its size", withSize(uint32_t(text.size() - 1)),
         "ZIP entry \"e.xml\" is damaged: it inflates to more than its stated 160290 bytes"},
        {"CRC-32 differs", wrongCrc, "ZIP entry \"e.xml\" is damaged: CRC-32 mismatch"},
    };
    ASSERT_EQ(text.size(), 160291u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSZipInflater in{TXLSZipEntryData(c.data)};
        std::string out(text.size(), '\0');
        try {
            EXPECT_EQ(in.Read(out.data(), out.size()), text.size());
            EXPECT_EQ(out, text);
            EXPECT_EQ(in.Read(out.data(), out.size()), 0u);
            EXPECT_STREQ("", c.message);
        } catch (const EFormatError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Reads of any size give the same bytes; a rewind starts again and a forward seek skips.
TEST(ZipInflater, ReadsInSmallChunksAndSeeks) {
    const std::string text = SampleText();
    TXLSZipInflater in(Deflated(RawDeflate(text), text));
    for (const size_t chunk : {size_t(1), size_t(7), size_t(4095), size_t(1) << 20}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(in.Seek(0, TSeekOrigin::Beginning), 0);
        EXPECT_EQ(ReadInChunks(in, chunk), text);
    }
    EXPECT_EQ(in.Seek(100000, TSeekOrigin::Beginning), 100000);
    EXPECT_EQ(in.Seek(-1000, TSeekOrigin::Current), 99000);
    EXPECT_EQ(ReadInChunks(in, 333), text.substr(99000));
}
