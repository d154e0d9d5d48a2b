#include <gtest/gtest.h>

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

TEST(DBFCorpus, EveryFileReadsOrFailsClearly) {
    const std::map<std::string, TOutcome> expected = {
        {"dbase_03.dbf", oReads},
        {"dbase_03_cyrillic.dbf", oReads},
        {"dbase_83.dbf", oReads},
        {"dbfread-people.dbf", oReads},
        {"polygon.dbf", oReads},
        {"dbase_83_missing_memo.dbf", oFileError},
        {"dbfread-invalid_value.dbf", oDataError},
        {"dbase_02.dbf", oFormatError},
    };
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(std::string(QUILLMOOR_CORPUS_DIR) + "/dbf")) {
        const std::string name = entry.path().filename().string();
        if (!SameText(entry.path().extension().string(), ".dbf")) continue;
        SCOPED_TRACE(name);
        ++seen;
        std::string message;
        int values = 0;
        const TOutcome outcome = ReadAll(name, message, values);
        if (outcome != oReads) {
            EXPECT_FALSE(message.empty());
            EXPECT_NE(message.find(name.substr(0, name.size() - 4)), std::string::npos) << message;
        }
        const auto it = expected.find(name);
        if (it != expected.end()) {
            EXPECT_EQ(outcome, it->second) << message;
        }
    }
    EXPECT_GE(seen, 15);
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
