// Which variant a table opens as: under "dfAuto" the variant that wrote it, for every variant
// with and without a memo file; under a chosen variant, the table as written, or a refusal
// that names both variants when the chosen one would read it wrongly.
#include <gtest/gtest.h>

#include "DBFFolderTest.h"
#include "UDBFConsts.h"
#include "UDBFEngineData.h"

namespace {

struct TWritten {
    const char* format;
    const char* columns;  // beyond ID, NAME, BORN, OK (and NOTE MEMO with a memo file)
    const char* names;
    const char* values;
    TDBFFormat opened, openedWithMemo;
};

// dBase IV and V write the same files; so does Clipper without a memo file.
const TWritten kWritten[] = {
    {"dfdBaseIII", "", "", "", dfdBaseIII, dfdBaseIII},
    {"dfdBaseIV", ", RATE FLOAT(8, 2)", ", RATE", ", 2.5", dfdBaseIV, dfdBaseIV},
    {"dfdBaseV", ", RATE FLOAT(8, 2)", ", RATE", ", 2.5", dfdBaseIV, dfdBaseIV},
    {"dfdBaseVII", ", CNT INTEGER", ", CNT", ", 7", dfdBaseVII, dfdBaseVII},
    {"dfFoxPro2", "", "", "", dfFoxPro2, dfFoxPro2},
    {"dfVisualFoxPro", ", CNT INTEGER, AT DATETIME", ", CNT, AT", ", 7, '2020-01-02 03:04:05'", dfVisualFoxPro,
     dfVisualFoxPro},
    {"dfHiPerSix", "", "", "", dfHiPerSix, dfHiPerSix},
    {"dfCodebase", "", "", "", dfCodebase, dfCodebase},
    {"dfClipper", "", "", "", dfdBaseIV, dfClipper},
};

class DBFVariantDetection : public DBFFolderTest {
protected:
    // Writes table t as `w` (with a memo field when `memo`): one full row, one of blanks.
    void Write(const TWritten& w, bool memo) {
        Open(w.format);
        Exec(std::string("CREATE TABLE t (ID NUMERIC(3, 0), NAME CHAR(8), BORN DATE, OK LOGICAL") +
             (memo ? ", NOTE MEMO" : "") + w.columns + ")");
        Exec(std::string("INSERT INTO t (ID, NAME, BORN, OK") + (memo ? ", NOTE" : "") + w.names +
             ") VALUES (1, 'a', '2020-01-02', 1" + (memo ? ", 'a note'" : "") + w.values + ")");
        conn_->SetNullAsBlank(true);
        Exec("INSERT INTO t (ID) VALUES (2)");
        conn_->SetNullAsBlank(false);
        conn_->Disconnect();
    }

    // Every column of every row, quoted, in file order.
    std::string Dump() {
        const TMemData cols = Select("SELECT name FROM pragma_table_info('t')");
        std::string row;
        for (size_t i = 0; i < cols.Rows.size(); ++i)
            row += std::string(i ? " || ',' || " : "") + "quote(" + cols.Rows[i][0].AsString() + ")";
        return Scalar("SELECT group_concat(r, ' ; ') FROM (SELECT " + row + " AS r FROM t ORDER BY ID)");
    }
};

}  // namespace

TEST_F(DBFVariantDetection, AutoOpensATableAsTheVariantThatWroteIt) {
    for (const auto& w : kWritten)
        for (bool memo : {false, true}) {
            SCOPED_TRACE(std::string(w.format) + (memo ? " with a memo file" : ""));
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            Write(w, memo);
            EXPECT_EQ(TDBFData::DetectFormat(TableFile("t"), dfAuto), memo ? w.openedWithMemo : w.opened);
            Open(w.format);
            Select("SELECT count(*) FROM t");
            const std::string asWritten = Dump();
            Open("dfAuto");
            Select("SELECT count(*) FROM t");
            EXPECT_EQ(Dump(), asWritten);
            // Blanks are what the variant says they are, never made-up values.
            EXPECT_EQ(Scalar("SELECT quote(NAME) || quote(BORN) FROM t WHERE ID = 2"), "NULLNULL");
            // An UPDATE under dfAuto writes what the variant that wrote the table reads.
            Exec("UPDATE t SET NAME = 'bb' WHERE ID = 2");
            Open(w.format);
            EXPECT_EQ(Scalar("SELECT quote(NAME) || quote(BORN) || quote(OK) FROM t WHERE ID = 2"), "'bb'NULLNULL");
        }
}

TEST_F(DBFVariantDetection, AChosenVariantReadsATableCorrectlyOrRefusesIt) {
    const struct {
        const char* written;
        bool memo;
        const char* columns;
        const char* chosen;
        const char* refusal;  // "" when the chosen variant reads the table
    } cases[] = {
        {"dfdBaseIII", false, "", "dfdBaseIV", ""},
        {"dfdBaseIII", false, "", "dfClipper", ""},
        {"dfdBaseIV", false, "", "dfdBaseV", ""},
        {"dfdBaseIV", false, "", "dfdBaseIII", ""},
        {"dfFoxPro2", false, "", "dfVisualFoxPro", "it has a FoxPro 2 header"},
        {"dfdBaseIV", false, ", RATE FLOAT(8, 2)", "dfdBaseIII", "its field type F is not one of dfdBaseIII"},
        {"dfdBaseIV", true, "", "dfdBaseIII", "it has a dBase IV memo file"},
        {"dfdBaseIII", true, "", "dfdBaseIV", "it has a dBase III memo file"},
        {"dfClipper", true, "", "dfdBaseIV", "it has a Clipper memo file"},
        {"dfHiPerSix", true, "", "dfdBaseIII", "it has a HiPer-Six memo file"},
        {"dfVisualFoxPro", false, "", "dfdBaseIII", "it has a Visual FoxPro header"},
        {"dfVisualFoxPro", false, "", "dfFoxPro2", "it has a Visual FoxPro header"},
        {"dfdBaseIII", false, "", "dfVisualFoxPro", "it has a dBase header"},
        {"dfdBaseIV", false, ", RATE FLOAT(8, 2)", "dfVisualFoxPro", "it has a dBase header"},
        {"dfdBaseVII", false, "", "dfdBaseIV", "its field descriptors are those of dBase VII"},
        {"dfdBaseIV", false, "", "dfdBaseVII", "its field descriptors are not those of dBase VII"},
        {"dfCodebase", false, "", "dfFoxPro2", "its records have no deletion byte"},
        {"dfFoxPro2", false, "", "dfCodebase", "its records have a deletion byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.written) + (c.memo ? " with memo" : "") + c.columns + " as " + c.chosen);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Write({c.written, c.columns, "", "", dfAuto, dfAuto}, c.memo);
        Open(c.written);
        Select("SELECT count(*) FROM t");
        const std::string asWritten = Dump();
        Open(c.chosen);
        try {
            Select("SELECT count(*) FROM t");
            EXPECT_EQ(*c.refusal, '\0') << "read";
            EXPECT_EQ(Dump(), asWritten);
        } catch (const std::exception& e) {
            const std::string m = e.what();
            EXPECT_NE(*c.refusal, '\0') << m;
            EXPECT_NE(m.find(c.refusal), std::string::npos) << m;
            EXPECT_NE(m.find(std::string("cannot be read as ") + c.chosen), std::string::npos) << m;
            EXPECT_NE(m.find("was written as df"), std::string::npos) << m;
        }
    }
}
