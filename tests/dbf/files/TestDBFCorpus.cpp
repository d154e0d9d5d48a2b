#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "DBFTestSupport.h"
#include "UDBFDBase.h"
#include "UStrUtils.h"

using namespace dbftest;
namespace fs = std::filesystem;

namespace {

enum TOutcome { oReads, oDataError, oFileError, oFormatError, oAny };

// Opens a corpus table with the dBase III class and reads every value; the failure's kind
// and message when it fails.
TOutcome ReadAll(const std::string& name, std::string& message, int& values) {
    values = 0;
    try {
        TDBFDBase t(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf", name);
        t.SetAllFieldsAsNullable(true);
        t.Prepare();
        t.Open(true, false);
        for (t.First(); !t.Eof() && t.RecNo() >= 0; t.Next()) {
            if (!t.ReadRecord()) break;
            for (int f = 0; f < t.FieldCount(); ++f, ++values) t.GetFieldValue(f);
        }
        return oReads;
    } catch (const EDBFDataError& e) {
        message = e.Message();
        return oDataError;
    } catch (const EFileError& e) {
        message = e.Message();
        return oFileError;
    } catch (const EFormatError& e) {
        message = e.Message();
        return oFormatError;
    } catch (const Exception& e) {
        message = e.Message();
        return oAny;
    }
}

}  // namespace

// Every table of the corpus, read with the dBase III class (tables of other variants are refused
// by it): what it gives, and for a failure a part of its message. A table added to the corpus
// must be added here.
TEST(DBFCorpus, EveryFileReadsOrFailsClearly) {
    const struct { const char* name; TOutcome outcome; const char* message; } expected[] = {
        {"cp1251.dbf", oReads, ""},
        {"dbase_02.dbf", oFormatError, "Invalid header length"},  // FoxBASE: the header states 19,781 bytes
        {"dbase_03.dbf", oReads, ""},
        {"dbase_03_cyrillic.dbf", oReads, ""},
        {"dbase_30.dbf", oFormatError, "Type \"T\" of the field \"FLAGDATE\" is not allowed"},  // Visual FoxPro
        {"dbase_32.dbf", oFormatError, "Type \"V\" of the field \"NAME\" is not allowed"},
        {"dbase_83.dbf", oReads, ""},
        {"dbase_83_missing_memo.dbf", oFileError, "Memo file"},  // its memo file is not in the corpus
        {"dbase_8c.dbf", oFormatError, "is a dBase VII table and cannot be opened as dfdBaseIII"},
        {"dbase_f5.dbf", oFileError, "Memo file dbase_f5.DBT"},  // FoxPro: its memo file is .fpt
        {"dbfread-invalid_value.dbf", oDataError, ""},  // a date field holding a text
        {"dbfread-memotest.dbf", oReads, ""},
        {"dbfread-no_memofile.dbf", oReads, ""},
        {"dbfread-people.dbf", oReads, ""},
        {"polygon.dbf", oReads, ""},
    };
    std::map<std::string, std::pair<TOutcome, std::string>> seen;
    for (const auto& entry : fs::directory_iterator(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf")) {
        const std::string name = entry.path().filename().string();
        if (!SameText(entry.path().extension().string(), ".dbf")) continue;
        std::string message;
        int values = 0;
        seen[name] = {ReadAll(name, message, values), message};
    }
    EXPECT_EQ(seen.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto it = seen.find(e.name);
        ASSERT_NE(it, seen.end()) << "not in the corpus";
        const auto& [outcome, message] = it->second;
        EXPECT_EQ(outcome, e.outcome) << message;
        if (outcome == oReads) continue;
        // A clear message names the table and says what is wrong.
        EXPECT_NE(message.find(std::string(e.name).substr(0, std::strlen(e.name) - 4)), std::string::npos) << message;
        EXPECT_NE(message.find(e.message), std::string::npos) << message;
    }
}

TEST(DBFCorpus, DataErrorsCanBeIgnored) {
    TDBFDBase t(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf", "dbfread-invalid_value.dbf");
    t.SetIgnoreDataErrors(true);
    t.Prepare();
    t.Open(true, false);
    // "NotAYear" reads as no value at all (never as a made-up date); the good dates read.
    int dates = 0, unreadable = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        ASSERT_TRUE(t.ReadRecord());
        const TFieldVariant v = t.GetFieldValue(1);
        if (v.Kind() == TFieldVariant::vkDate) ++dates;
        if (v.IsEmpty()) ++unreadable;
    }
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(dates + unreadable, t.GetRecordCount());
}

TEST(DBFCorpus, StructureOfTheDBaseIIITables) {
    TDBFDBase t(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf", "dbase_83");  // the extension is found in any case
    t.Prepare();
    EXPECT_EQ(t.FieldCount(), 15);
    EXPECT_EQ(t.GetFieldName(11), "DESC");
    EXPECT_EQ(t.GetFieldType(11), 'M');
    EXPECT_TRUE(t.HasDbtMemoFiles());
    EXPECT_EQ(TDBFDBase::FormatOfVersionByte(t.Header()[0]), dfdBaseIII);
    TDBFDBase c(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf", "dbase_03_cyrillic.dbf");
    c.Prepare();
    EXPECT_EQ(c.Header()[29], 0xF0);
    EXPECT_EQ(c.FileEncoding(), 1252);  // an unknown language driver reads in the ANSI code page
}
