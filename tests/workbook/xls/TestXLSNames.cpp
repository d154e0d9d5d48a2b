// The records of names and external references: SUPBOOK, EXTERNSHEET, EXTERNNAME, XCT with its
// CRN records and NAME reach the formula handler (and the model) in file order; records that
// cannot be read are warnings and keep the places of the others.
#include <gtest/gtest.h>

#include "UFormulaHandler.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DefinedNames.h"
#include "XLSReaderTestUtil.h"

using namespace xlsread;

namespace {

Record Name(const std::string& text, uint16_t options, uint16_t itab, const std::vector<uint8_t>& ptgs,
            const std::vector<uint8_t>& extra = {}, const std::string& description = std::string()) {
    Record r{0x0018, {}};
    Put16(r.data, options), r.data.push_back(0), r.data.push_back(uint8_t(text.size()));
    Put16(r.data, uint16_t(ptgs.size())), Put16(r.data, 0), Put16(r.data, itab);
    r.data.insert(r.data.end(), {0, uint8_t(description.size()), 0, 0, 0});  // text lengths, option byte
    r.data.insert(r.data.end(), text.begin(), text.end());
    r.data.insert(r.data.end(), ptgs.begin(), ptgs.end());
    r.data.insert(r.data.end(), extra.begin(), extra.end());
    if (!description.empty()) {
        r.data.push_back(0);
        r.data.insert(r.data.end(), description.begin(), description.end());
    }
    return r;
}

std::vector<uint8_t> Str16(const std::string& s) {
    std::vector<uint8_t> b;
    Put16(b, uint16_t(s.size()));
    b.push_back(0);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Record SupBook(uint16_t sheets, const std::string& file, const std::vector<std::string>& names) {
    Record r{0x01AE, {}};
    Put16(r.data, sheets);
    const auto f = Str16(file);
    r.data.insert(r.data.end(), f.begin(), f.end());
    for (const auto& n : names) {
        const auto s = Str16(n);
        r.data.insert(r.data.end(), s.begin(), s.end());
    }
    return r;
}

}  // namespace

TEST(XLSNames, LinkTableAndNamesReachTheFormulaHandler) {
    const std::vector<uint8_t> total = {0x3A, 0, 0, 1, 0, 0x02, 0x00};  // EXTERNSHEET 0 (S3), $C$2
    const std::vector<uint8_t> array = {0x60, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> values = {1, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x04, 1, 0, 0, 0, 0, 0, 0, 0};
    Record broken{0x0018, {0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}};  // promises a 60-character name
    std::vector<Record> all{Bof(0x0005),
                            BoundSheet("S1"),
                            BoundSheet("Chart", 2),
                            BoundSheet("S3"),
                            Raw(0x01AE, {3, 0, 0x01, 0x04}),
                            SupBook(1, "\x01" "ext.xls", {"Ext"}),
                            Raw(0x0023, {0, 0, 0, 0, 0, 0, 4, 0, 'N', 'a', 'm', 'e', 2, 0, 0x1C, 0x17}),
                            Raw(0x0059, {1, 0, 0, 0}),
                            Raw(0x005A, {0, 0, 7, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x14, 0x40}),
                            Raw(0x0017, {2, 0, 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 0, 0}),
                            Name("Total", 0, 0, total),
                            broken,
                            Name("Arr", 0, 0, array, values, "two values"),
                            Name("Local", 0, 3, {0x1E, 5, 0}),
                            Eof(),
                            Bof(0x0010),
                            Number(0, 0, 1),
                            Eof(),
                            Bof(0x0020),
                            Eof(),
                            Bof(0x0010),
                            Number(0, 0, 2),
                            Eof()};
    Book book;
    book.LoadBytes(xlstest::JoinRecords(all));
    TFormulaHandler& f = book.biff->Formulas();
    EXPECT_EQ(f.SheetNames(), (std::vector<std::string>{"S1", "Chart", "S3"}));
    const TExternalNames& x = f.ExternalNames();
    ASSERT_EQ(x.SupBooks().size(), 2u);
    ASSERT_EQ(x.ExtSheets().size(), 2u);
    EXPECT_EQ(x.SupBooks()[1]->Names.size(), 1u);
    ASSERT_EQ(x.SupBooks()[1]->Sheets[0].Values.size(), 1u);  // the CRN of the XCT
    EXPECT_EQ(x.SupBooks()[1]->Sheets[0].Values[0].Row, 7);
    // Every NAME record keeps its place, the broken one too, so that formulas count right.
    TInternalNames& internal = f.InternalNames();
    ASSERT_EQ(internal.Count(), 4);
    EXPECT_EQ(internal.GetItems(2).DisplayName(), "Arr");
    EXPECT_EQ(internal.GetItems(3).SheetIndex, 3);
    const std::vector<uint8_t> useArr = {0x23, 3, 0, 0, 0, 0x23, 4, 0, 0, 0, 0x03};
    EXPECT_EQ(f.DecodeFormula(useArr.data(), useArr.size()), "Arr+S3!Local");
    EXPECT_EQ(f.DecodeFormula(internal.GetItems(0).Definition.data(), internal.GetItems(0).Definition.size()), "S3!$C$2");
    EXPECT_EQ(f.DecodeFormula(internal.GetItems(2).Definition.data(), internal.GetItems(2).Definition.size()),
              "{1,TRUE}");
    const std::vector<uint8_t> external = {0x3A, 1, 0, 0, 0, 0, 0xC0};
    EXPECT_EQ(f.DecodeFormula(external.data(), external.size()), "[ext.xls]Ext!A1");

    // The model: the broken name is a warning; the array's values are kept behind its tokens
    // and the texts after them read right; a sheet-level name names the model's sheet.
    TXLSNames& names = book.manager->Workbook().DefinedNames();
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.GetItems(1).Name, "Arr");
    EXPECT_EQ(names.GetItems(1).Ptgs.front(), 0xFE);
    EXPECT_EQ(names.GetItems(1).Description, "two values");
    EXPECT_EQ(names.GetItems(2).LocalSheetId, 1);  // S3 is the model's second sheet
    ASSERT_FALSE(book.biff->Warnings.empty());
    EXPECT_NE(book.biff->Warnings[0].find("Defined name not read"), std::string::npos);
}

TEST(XLSNames, LinkRecordsThatCannotBeReadAreWarnings) {
    std::vector<Record> globals{Raw(0x0023, {0, 0, 0, 0, 0, 0, 1, 0, 'N'}),  // no SUPBOOK before it
                                Raw(0x01AE, {100, 0, 5, 0, 0, 'a'}),            // 100 sheets promised
                                Raw(0x0017, {9, 0, 0, 0})};
    Book book;
    book.LoadBytes(Workbook(globals, {"S"}, {{Number(0, 0, 1)}}));
    EXPECT_EQ(book.Cell(0, 0, 0), "n:1");
    int warnings = 0;
    for (const auto& w : book.biff->Warnings) warnings += w.find("External reference record") != std::string::npos;
    EXPECT_EQ(warnings, 3);
}

// BIFF5 keeps names too (8-bit, in the code page) and has link tables of its own per sheet.
TEST(XLSNames, Biff5NamesAndLinkTables) {
    const auto bof = [](uint16_t type) {
        Record r{0x0809, {}};
        Put16(r.data, 0x0500), Put16(r.data, type), Put16(r.data, 0), Put16(r.data, 0);
        return r;
    };
    const auto sheet = [](const std::string& n) {
        Record r{0x0085, {0, 0, 0, 0, 0, 0, uint8_t(n.size())}};
        r.data.insert(r.data.end(), n.begin(), n.end());
        return r;
    };
    const auto externSheet = [](const std::string& n) {
        Record r{0x0017, {uint8_t(n.size())}};
        r.data.insert(r.data.end(), n.begin(), n.end());
        return r;
    };
    Record name{0x0018, {0, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 0xE4, 'x', 't', 0x1E, 7, 0}};
    const std::vector<Record> all{bof(0x0005),
                                  Raw(0x0042, {0xE4, 0x04}),  // code page 1252
                                  sheet("Data"),
                                  sheet("Calc"),
                                  Raw(0x0016, {1, 0}),
                                  externSheet("\x03" "Data"),
                                  name,
                                  Eof(),
                                  bof(0x0010),
                                  Eof(),
                                  bof(0x0010),
                                  Raw(0x0016, {1, 0}),
                                  externSheet("\x01" "[b.xls]S"),
                                  Eof()};
    Book book;
    book.LoadBytes(xlstest::JoinRecords(all));
    TFormulaHandler& f = book.biff->Formulas();
    EXPECT_FALSE(f.Biff8);
    ASSERT_EQ(f.InternalNames().Count(), 1);
    EXPECT_EQ(f.InternalNames().GetItems(0).DisplayName(), "T\xC3\xA4xt");
    ASSERT_EQ(book.manager->Workbook().DefinedNames().Count(), 1);
    EXPECT_EQ(book.manager->Workbook().DefinedNames().GetItems(0).Name, "T\xC3\xA4xt");
    ASSERT_EQ(f.ExternalNames().ExtSheets().size(), 1u);
    EXPECT_EQ(f.ExternalNames().GetSelfSheetIndex(0), 0);
    ASSERT_EQ(f.LocalNames(1).ExtSheets().size(), 1u);
    // A formula of Calc names the other workbook through Calc's own table.
    const std::vector<uint8_t> ref = {0x3A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0};
    EXPECT_EQ(f.DecodeFormula(ref.data(), ref.size(), 1), "[b.xls]S!A1");
}
