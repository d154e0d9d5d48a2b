// Every CDX and MDX file of the index corpus (../shared/corpus/index) opens, and each tag's
// keys, in file order, equal the listing beside it that the Perl XBase reader wrote
// (NAME.TAG.keys.txt). Where that reader is known to be wrong, only what it gets right is
// compared, and the case says why. The NDX and NTX files there are single-index files that
// no table of this program reads; their tables are read without them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "DBFTestSupport.h"
#include "DBFVariantSupport.h"
#include "UCDXFile.h"
#include "UDBFCodebase.h"
#include "UDBFBinary.h"
#include "UDBFIndexKey.h"
#include "UFormat.h"
#include "UStrUtils.h"

using namespace dbftest;
namespace fs = std::filesystem;

namespace {

std::string IndexCorpus() {
    return std::string(QUILLMOOR_CORPUS_DIR) + "/index";
}

struct TListing {
    std::string readerType;  // the key type the script gave the reader: "C" or "N"
    std::vector<std::pair<uint32_t, std::string>> rows;
};

TListing ReadListing(const std::string& path) {
    TListing l;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (StartsText("# key type given to reader: ", line)) l.readerType = line.substr(28, 1);
        if (StartsText("# key type letter from tag table: ", line)) l.readerType = line.substr(34, 1);
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        l.rows.emplace_back(uint32_t(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
    }
    return l;
}

// A key as the listing script writes text: trailing blanks and zero bytes dropped, bytes
// outside printable ASCII as \xHH.
std::string ListingText(const std::string& key) {
    std::string k = key;
    while (!k.empty() && (k.back() == ' ' || k.back() == '\0')) k.pop_back();
    std::string out;
    for (unsigned char c : k) out += c >= 0x20 && c <= 0x7E ? std::string(1, char(c)) : Format("\\x%02x", c);
    return out;
}

// Julian day number to YYYYMMDD, as the listing script converts it.
std::string JulianText(double jd) {
    int64_t l = int64_t(jd) + 68569;
    const int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int64_t j = 80 * l / 2447;
    const int64_t d = l - 2447 * j / 80;
    l = j / 11;
    const int64_t m = j + 2 - 12 * l;
    const int64_t y = 100 * (n - 49) + i + l;
    return Format("%04lld%02lld%02lld", (long long)y, (long long)m, (long long)d);
}

// Our key in the listing's words.
std::string OurText(TIndexFileType kind, char keyType, const std::string& readerType, const std::string& key) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    if (kind == itMDX) {
        if (keyType == 'N') return DBaseNumericText(bytes);
        if (keyType == 'D') {
            double jd = 0;
            std::memcpy(&jd, bytes, 8);
            return jd ? JulianText(jd) + Format(" (jd %.15g)", jd) : "(empty)";
        }
        return ListingText(key);
    }
    if (readerType != "N") return ListingText(key);
    if (key.size() == 4) return std::to_string(SortableToInt32(bytes));
    const double value = SortableToDouble(bytes);
    if (keyType == 'D') return value ? JulianText(value) + Format(" (jd %.15g)", value) : "0";
    return Format("%.15g", value);
}

struct TIndexFileCase {
    std::string index;  // path of the index file
    std::string table;  // path of the table it belongs to
};

std::vector<TIndexFileCase> IndexFiles() {
    std::vector<TIndexFileCase> cases;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(IndexCorpus())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        const std::string ext = UpperCase(p.extension().string());
        if (ext != ".CDX" && ext != ".MDX" && ext != ".DCX") continue;
        TIndexFileCase c;
        c.index = p.string();
        for (const auto& q : files)
            if (q.parent_path() == p.parent_path() && SameText(q.stem().string(), p.stem().string()) &&
                (SameText(q.extension().string(), ".DBF") || SameText(q.extension().string(), ".DBC")))
                c.table = q.string();
        cases.push_back(c);
    }
    return cases;
}

// The variant a program keeping this kind of index opens the table as.
TDBFFormat VariantFor(const TIndexFileCase& c) {
    const uint8_t version = uint8_t(ReadFile(c.table)[0]);
    if (SameText(fs::path(c.index).extension().string(), ".MDX")) return (version & 7) == 4 ? dfdBaseVII : dfdBaseV;
    return (version & 0xF0) == 0x30 ? dfVisualFoxPro : dfFoxPro2;
}

}  // namespace

TEST(DBFIndexCorpus, EveryTagListsTheKeysThePerlReaderLists) {
    const auto cases = IndexFiles();
    ASSERT_GE(cases.size(), 12u);
    int tagsCompared = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_FALSE(c.table.empty());
        const fs::path index(c.index);
        std::unique_ptr<TDBFDBase> table;
        std::unique_ptr<TDBFIndexFile> own;
        TDBFIndexFile* ix = nullptr;
        if (SameText(index.extension().string(), ".DCX")) {
            // A database container's index is a CDX under another name, which no table opens
            // as its production index: read directly, its tags (character expressions) typed.
            own = TCDXFile::Open(c.index, TDBFIndexFileOptions());
            for (int i = 0; i < own->GetIndexCount(); ++i) own->SetIndexKeyType(i, 'C');
            ix = own.get();
        } else {
            table = OpenVariant(VariantFor(c), fs::path(c.table).parent_path().string(),
                                fs::path(c.table).filename().string());
            ASSERT_NE(table->IndexFile(), nullptr) << table->IndexRefusal();
            ix = table->IndexFile();
        }
        for (int i = 0; i < ix->GetIndexCount(); ++i) {
            const std::string tag = ix->GetIndexName(i);
            SCOPED_TRACE(tag);
            const std::string listingPath = (index.parent_path() / (index.stem().string() + "." + tag + ".keys.txt")).string();
            ASSERT_TRUE(fs::exists(listingPath));
            const TListing listing = ReadListing(listingPath);
            const TIndexTagCheck check = ix->CheckTag(i, -1);
            ASSERT_EQ(check.Entries.size(), listing.rows.size());
            // Nullable Visual FoxPro keys (a null-flag byte first) are read by the Perl reader
            // as if that byte were part of the number: only the record order is right there.
            const bool numbersRight = !(listing.readerType == "N" && ix->GetIndexKeyLength(i) != 4 &&
                                        ix->GetIndexKeyLength(i) != 8);
            for (size_t k = 0; k < check.Entries.size(); ++k) {
                ASSERT_EQ(check.Entries[k].first, listing.rows[k].first) << "entry " << k;
                if (!numbersRight) continue;
                // The Perl reader fills a CDX key's dropped trailing bytes with zero bytes instead
                // of blanks, so a later key that shares them shows \x00 where a blank is.
                const std::string theirs = ReplaceAll(listing.rows[k].second, "\\x00", " ");
                std::string ours = OurText(ix->Kind(), ix->GetIndexKeyType(i), listing.readerType, check.Entries[k].second);
                if (listing.readerType == "C" && ix->Kind() == itCDX) ours = ReplaceAll(ours, "\\x00", " ");
                ASSERT_EQ(ours, theirs) << "entry " << k;
            }
            ++tagsCompared;
        }
    }
    // Every listing of a compound index was compared.
    int listings = 0;
    for (const auto& e : fs::recursive_directory_iterator(IndexCorpus())) {
        const std::string name = e.path().filename().string();
        if (EndsText(".keys.txt", name) && !EndsText(".ndx.keys.txt", name) && !EndsText(".ntx.keys.txt", name)) ++listings;
    }
    EXPECT_EQ(tagsCompared, listings);
}

TEST(DBFIndexCorpus, EveryTableReadsWhateverIndexLiesBesideIt) {
    for (const auto& e : fs::recursive_directory_iterator(IndexCorpus())) {
        const std::string ext = UpperCase(e.path().extension().string());
        if (ext != ".DBF") continue;  // database containers (.DBC) keep their memos in .DCT files
        SCOPED_TRACE(e.path().string());
        TDBFFormat format = DetectTableFormat(e.path().string());
        if (format == dfAuto) format = dfdBaseIII;
        auto t = OpenVariant(format, e.path().parent_path().string(), e.path().filename().string());
        const TValueMap values = ReadValues(*t);
        EXPECT_EQ(values.empty(), t->GetRecordCount() == 0);
    }
}

TEST(DBFIndexCorpus, SearchesTrustOnlyTagsInThisProgramsOrderThatKeyEveryRecord) {
    const struct {
        const char* table;
        TDBFFormat format;
        const char* tag;
        bool serves;
        const char* why;
    } cases[] = {
        {"codebase-student/STUDENT.DBF", dfFoxPro2, "STU_AGE", true, "a numeric tag of every record"},
        {"codebase-student/STUDENT.DBF", dfFoxPro2, "STU_ID", false, "a unique tag leaves records out"},
        {"northwind-vfp/orders.dbf", dfVisualFoxPro, "ORDERID", true, "an integer candidate key"},
        {"northwind-vfp/orders.dbf", dfVisualFoxPro, "CUSTOMERID", true, "nullable character keys"},
        {"northwind-vfp/customers.dbf", dfVisualFoxPro, "CUSTOMERID", false, "the tag is empty"},
        {"northwind-vfp/categories.dbf", dfVisualFoxPro, "CATEGORYID", false, "the tag is empty"},
        {"jdbfdriver-test/TEST.DBF", dfdBaseV, "TEST2", true, "an MDX numeric tag"},
        {"jdbfdriver-test/TEST.DBF", dfdBaseV, "TEST1", true, "an MDX character tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.tag + ": " + c.why);
        const fs::path path = fs::path(IndexCorpus()) / c.table;
        auto t = OpenVariant(c.format, path.parent_path().string(), path.filename().string());
        ASSERT_NE(t->IndexFile(), nullptr);
        const int tag = t->IndexFile()->GetIndexNo(c.tag);
        ASSERT_GE(tag, 0);
        EXPECT_EQ(t->IndexFile()->TagServesSearch(tag, uint32_t(t->GetRecordCount())), c.serves);
    }
    // Keys in another program's collation (accented letters out of byte order): the tag
    // cannot serve a search, whatever this program could evaluate.
    const fs::path customers = fs::path(IndexCorpus()) / "northwind-vfp/Customers.CDX";
    auto f = TCDXFile::Open(customers.string(), TDBFIndexFileOptions());
    const int companies = f->GetIndexNo("COMPANYNAM");
    f->SetIndexKeyType(companies, 'C');
    EXPECT_FALSE(f->TagServesSearch(companies, 91));
    bool outOfOrder = false;
    for (const auto& p : f->CheckTag(companies, -1).Problems) outOfOrder |= p.find("sorts before") != std::string::npos;
    EXPECT_TRUE(outOfOrder);
}
