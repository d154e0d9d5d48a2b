// Statements that rewrite a whole table: the new set replaces the old one whole, keeps the
// header bytes this program does not interpret, and takes new rows like a fresh table.
#include <gtest/gtest.h>

#include <filesystem>

#include "DBFTestSupport.h"
#include "DBFVariantSupport.h"
#include "DBFFolderTest.h"
#include "UDBFConsts.h"
#include "UDBFFileSystem.h"
#include "UDBFIndexFile.h"

using namespace dbftest;

namespace {

struct TVariantCase {
    TDBFFormat format;
    const char* option;
    const char* memoExt;
    bool indexed;
};

const TVariantCase kVariants[] = {
    {dfdBaseIII, "dfdBaseIII", ".DBT", false},
    {dfdBaseIV, "dfdBaseIV", ".DBT", true},
    {dfFoxPro2, "dfFoxPro2", ".FPT", true},
    {dfVisualFoxPro, "dfVisualFoxPro", ".FPT", true},
};

class DBFMaintenance : public DBFFolderTest {
protected:
    std::string File(const std::string& ext) const {
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (strcasecmp(name.c_str(), ("t" + ext).c_str()) == 0) return e.path().string();
        }
        return std::string();
    }
};

}  // namespace

TEST_F(DBFMaintenance, ZapLeavesAnEmptySetThatTakesNewRows) {
    for (const TVariantCase& v : kVariants) {
        SCOPED_TRACE(v.option);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Open(v.option);
        Exec(std::string("CREATE TABLE t (ID NUMERIC(6, 0)") + (v.indexed ? " NOT NULL PRIMARY KEY" : "") +
             ", NOTE MEMO)");
        conn_->CloseTables();
        const auto freshMemo = std::filesystem::file_size(File(v.memoExt));
        for (int i = 1; i <= 40; ++i)
            Exec("INSERT INTO t (ID, NOTE) VALUES (" + std::to_string(i) + ", '" + std::string(size_t(i) * 20, 'x') + "')");
        conn_->CloseTables();
        const std::string before = ReadFile(File(".dbf"));
        Exec("ZAP t");
        conn_->CloseTables();

        const std::string after = ReadFile(File(".dbf"));
        const size_t dataOffset = GetU16LE(reinterpret_cast<const uint8_t*>(before.data()) + DBFHeader::DataOffset);
        EXPECT_EQ(after.size(), dataOffset + (v.format == dfVisualFoxPro ? 0 : 1));
        // Every header byte but the record count stays as it was.
        std::string expected = before.substr(0, dataOffset);
        expected.replace(DBFHeader::NumRecs, 4, std::string(4, '\0'));
        EXPECT_EQ(after.substr(0, dataOffset), expected);
        EXPECT_EQ(std::filesystem::file_size(File(v.memoExt)), freshMemo);
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();

        Exec("INSERT INTO t (ID, NOTE) VALUES (7, 'seven'), (3, 'three')");
        EXPECT_EQ(Scalar("SELECT group_concat(ID || NOTE) FROM t"), "7seven,3three");
        conn_.reset();
        if (v.format == dfdBaseIII || v.format == dfVisualFoxPro) {
            const std::string out = RunPython("import dbf\nt = dbf.Table('" + File(".dbf") +
                                              "')\nt.open()\nprint(len(t), [(int(r.id), r.note.strip()) for r in t])\n");
            if (out != "SKIP" && out.find("No module named") == std::string::npos) {
                EXPECT_EQ(out, "2 [(7, 'seven'), (3, 'three')]\n");
            }
        }
        auto t = OpenVariant(v.format, dir_.string(), "t");
        EXPECT_EQ(t->GetRecordCount(), 2);
        if (v.indexed) {
            ASSERT_NE(t->IndexFile(), nullptr) << t->IndexRefusal();
            const TIndexTagCheck check = t->IndexFile()->CheckTag(0, t->GetRecordCount());
            EXPECT_TRUE(check.Problems.empty()) << check.Problems.front();
            std::vector<uint32_t> records;
            for (const auto& e : check.Entries) records.push_back(e.first);
            EXPECT_EQ(records, (std::vector<uint32_t>{2, 1}));
        }
    }
}

TEST_F(DBFMaintenance, ReindexRebuildsEveryTagFromTheRecords) {
    for (const TVariantCase& v : kVariants) {
        SCOPED_TRACE(v.option);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Open(v.option);
        Exec(std::string("CREATE TABLE t (ID NUMERIC(6, 0)") + (v.indexed ? " NOT NULL PRIMARY KEY" : "") +
             ", NOTE MEMO)");
        // Keys in an order unlike the records', enough of them to need interior nodes.
        for (int i = 0; i < 300; ++i)
            Exec("INSERT INTO t (ID, NOTE) VALUES (" + std::to_string((i * 137) % 300) + ", 'n')");
        Exec("REINDEX t");
        conn_->CloseTables();
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
        EXPECT_EQ(Scalar("SELECT count(*) FROM t WHERE ID = 137"), "1");
        conn_.reset();
        auto t = OpenVariant(v.format, dir_.string(), "t");
        EXPECT_EQ(t->GetRecordCount(), 300);
        if (!v.indexed) {
            EXPECT_EQ(t->IndexFile(), nullptr);
            continue;
        }
        ASSERT_NE(t->IndexFile(), nullptr) << t->IndexRefusal();
        const TIndexTagCheck check = t->IndexFile()->CheckTag(0, t->GetRecordCount());
        EXPECT_TRUE(check.Problems.empty()) << check.Problems.front();
        ASSERT_EQ(check.Entries.size(), 300u);
        // Key k was written as record i + 1 where k = 137 i mod 300.
        for (size_t k = 0; k < check.Entries.size(); ++k) {
            const uint32_t rec = check.Entries[k].first;
            ASSERT_EQ((int64_t(rec - 1) * 137) % 300, int64_t(k)) << "entry " << k;
        }
    }
}

namespace {

class TSmallDisk : public TDBFFileSystem {
public:
    int Open(const std::string& path, bool write, bool create, std::unique_ptr<TDBFFile>& file) override {
        return Posix().Open(path, write, create, file);
    }
    int FreeSpace(const std::string&, uint64_t& bytes) override {
        bytes = 100;
        return 0;
    }
    int Remove(const std::string& path) override { return Posix().Remove(path); }
    int Rename(const std::string& from, const std::string& to) override { return Posix().Rename(from, to); }
};

}  // namespace

TEST_F(DBFMaintenance, ZapRefusesToStartWithoutTheSpaceItNeeds) {
    Open("dfVisualFoxPro");
    Exec("CREATE TABLE t (ID NUMERIC(6, 0) NOT NULL PRIMARY KEY, NOTE MEMO)");
    Exec("INSERT INTO t (ID, NOTE) VALUES (1, 'one'), (2, 'two')");
    {
        TSmallDisk disk;
        TDBFFileSystemScope scope(disk);
        const std::string message = Failure("ZAP t");
        EXPECT_NE(message.find("Not enough free space to rewrite"), std::string::npos) << message;
    }
    EXPECT_EQ(Scalar("SELECT group_concat(ID || NOTE) FROM t"), "1one,2two");
}

TEST_F(DBFMaintenance, ZapOfAMissingTableSaysSo) {
    Open("dfdBaseIII");
    EXPECT_EQ(Failure("ZAP nothere"), "Table \"nothere\" not found");
}
