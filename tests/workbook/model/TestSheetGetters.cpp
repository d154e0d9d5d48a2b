// The cell getters of a worksheet wrapper, one table per getter, under a decimal point and a
// decimal comma. A workbook is built in memory through the model, as the readers fill it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <memory>

#include "UDateTime.h"
#include "UXLSClassFactory.h"
#include "UXLSSheetData.h"
#include "UXc12DataSST.h"
#include "UXc12DataStyleSheet.h"
#include "UXc12DataWorkbook.h"
#include "UXc12DataWorksheet.h"
#include "UXc12DataXLinks.h"
#include "UXc12Manager.h"
#include "../../platform/TestLocale.h"

namespace {

TFormatSettings Us() { return TFormatSettings::UsEnglish(); }

TFormatSettings German() {
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    return fs;
}

// A model with one sheet, as the component holds it.
struct TBook {
    TXLSErrorManager errors;
    TXLSClassFactoryImpl factory;
    std::unique_ptr<TXc12Manager> manager;
    std::unique_ptr<TXLSWorkbook> workbook;
    TXLSWorksheet* sheet = nullptr;

    explicit TBook(const TFormatSettings& fs) {
        manager = std::make_unique<TXc12Manager>(&factory, &errors, fs);
        factory.SetManager(manager.get());
        manager->CreateMembers();
        workbook = std::make_unique<TXLSWorkbook>(manager.get());
        workbook->CreateMembers();
        sheet = workbook->Add();
    }
    TXLSCellMMU& Cells() { return sheet->Data()->Cells(); }
    // A cell format with the built-in number format `id`, or `text` stored at `id`.
    int XF(int id, const std::string& text = std::string()) {
        TXc12DataStyleSheet& ss = manager->StyleSheet();
        // A built-in id the list does not hold yet (50 to 163) gets an empty format, as the
        // .xlsx reader gives it.
        if (text.empty() && id >= ss.NumFmts().Count()) ss.NumFmts().SetFormatAt("", id);
        TXc12NumberFormat* nf = text.empty() ? ss.NumFmts().Items(id) : ss.NumFmts().SetFormatAt(text, id);
        TXc12XF* xf = ss.XFs().Add();
        ss.AssignDefaultParts(*xf);
        xf->SetNumberFormat(nf);
        return xf->Index();
    }
    void Formula(int col, int row, TXLSCellType type, double num, const std::string& text, uint8_t byte) {
        TXLSFormulaHelper& f = Cells().FormulaHelper();
        f.Clear();
        f.Col = col;
        f.Row = row;
        f.Formula = "A1+1";
        f.TargetType = type;
        f.NumResult = num;
        f.StrResult = text;
        f.ByteResult = byte;
        Cells().StoreFormula();
    }
};

// Cells of the table: one row each.
enum { rNum125 = 0, rSum, rTwoThirds, rSmall, rFifteen, rE15, rNegZero, rTrue, rFalse, rErrNA, rText, rBlank,
       rMissing, rFmlNum, rFmlText, rFmlBool, rFmlErr, rDiv0 };

void Fill(TBook& b) {
    TXLSCellMMU& c = b.Cells();
    c.StoreFloat(0, rNum125, 12.5, 0);
    c.StoreFloat(0, rSum, 0.1 + 0.2, 0);
    c.StoreFloat(0, rTwoThirds, 2.0 / 3.0, 0);
    c.StoreFloat(0, rSmall, 1E-5, 0);
    c.StoreFloat(0, rFifteen, 999999999999999.0, 0);
    c.StoreFloat(0, rE15, 1E15, 0);
    c.StoreFloat(0, rNegZero, -0.0, 0);
    c.StoreBoolean(0, rTrue, true, 0);
    c.StoreBoolean(0, rFalse, false, 0);
    c.StoreError(0, rErrNA, errNA, 0);
    c.StoreString(0, rText, "Straße _x0041_", 0);  // held as given: escapes are the readers' job
    c.StoreBlank(0, rBlank, b.XF(2));
    b.Formula(0, rFmlNum, xctFloatFormula, 1234.5, "", 0);
    b.Formula(0, rFmlText, xctStringFormula, 0, "cached", 0);
    b.Formula(0, rFmlBool, xctBooleanFormula, 0, "", 1);
    b.Formula(0, rFmlErr, xctErrorFormula, 0, "", errNA);
    c.StoreError(0, rDiv0, errDiv0, 0);
}

}  // namespace

TEST(SheetGetters, GetAsStringUnderBothSettings) {
    const struct { int row; const char* us; const char* de; } cases[] = {
        {rNum125, "12.5", "12,5"},
        {rSum, "0.3", "0,3"},
        {rTwoThirds, "0.666666666666667", "0,666666666666667"},
        {rSmall, "1E-5", "1E-5"},
        {rFifteen, "999999999999999", "999999999999999"},
        {rE15, "1E15", "1E15"},
        {rNegZero, "0", "0"},
        {rTrue, "TRUE", "TRUE"},
        {rFalse, "FALSE", "FALSE"},
        {rErrNA, "#N/A", "#N/A"},
        {rText, "Straße _x0041_", "Straße _x0041_"},
        {rBlank, "", ""},
        {rMissing, "", ""},
        {rFmlNum, "1234.5", "1234,5"},
        {rFmlText, "cached", "cached"},
        {rFmlBool, "TRUE", "TRUE"},
        {rFmlErr, "#N/A", "#N/A"},
        {rDiv0, "#DIV/0!", "#DIV/0!"},
    };
    TBook us(Us()), de(German());
    Fill(us);
    Fill(de);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(us.sheet->GetAsString(0, c.row), c.us);
        EXPECT_EQ(de.sheet->GetAsString(0, c.row), c.de);
    }
}

TEST(SheetGetters, GetAsVariantKeepsTypes) {
    for (const TFormatSettings& fs : {Us(), German()}) {
        TBook b(fs);
        Fill(b);
        TXLSWorksheet& s = *b.sheet;
        EXPECT_EQ(std::get<double>(s.GetAsVariant(0, rNum125)), 12.5);
        EXPECT_TRUE(std::signbit(std::get<double>(s.GetAsVariant(0, rNegZero))));
        EXPECT_EQ(std::get<bool>(s.GetAsVariant(0, rTrue)), true);
        EXPECT_EQ(std::get<bool>(s.GetAsVariant(0, rFalse)), false);
        EXPECT_EQ(std::get<std::string>(s.GetAsVariant(0, rErrNA)), "#N/A");
        EXPECT_EQ(std::get<std::string>(s.GetAsVariant(0, rText)), "Straße _x0041_");
        EXPECT_EQ(std::get<uint8_t>(s.GetAsVariant(0, rBlank)), 0);    // not empty, not null
        EXPECT_EQ(std::get<uint8_t>(s.GetAsVariant(0, rMissing)), 0);
        EXPECT_EQ(std::get<double>(s.GetAsVariant(0, rFmlNum)), 1234.5);
        EXPECT_EQ(std::get<std::string>(s.GetAsVariant(0, rFmlText)), "cached");
        EXPECT_EQ(std::get<bool>(s.GetAsVariant(0, rFmlBool)), true);
        EXPECT_EQ(std::get<std::string>(s.GetAsVariant(0, rFmlErr)), "#N/A");
    }
}

TEST(SheetGetters, GetAsFmtStringUnderBothSettings) {
    struct TCase {
        double value;
        int id;            // built-in id, or the id `text` is stored at
        const char* text;  // nullptr: the built-in text
        const char* us;
        const char* de;
    };
    const TCase cases[] = {
        {12.5, 0, nullptr, "12.5", "12,5"},                       // General
        {0.1 + 0.2, 0, nullptr, "0.3", "0,3"},
        {1E-5, 0, nullptr, "1E-5", "1E-5"},
        {3.14159, 2, nullptr, "3.14", "3,14"},
        {7654321, 3, nullptr, "7,654,321", "7.654.321"},
        {1234.5, 4, nullptr, "1,234.50", "1.234,50"},
        {0.256, 9, nullptr, "26%", "26%"},
        {12345, 11, nullptr, "1.23E+04", "1,23E+04"},
        {1.25, 12, nullptr, "1 1/4", "1 1/4"},
        {0.3333333, 13, nullptr, "  1/3 ", "  1/3 "},
        {43831, 14, nullptr, "1/1/2020", "01.01.2020"},          // the locale's short date
        {0.5, 20, nullptr, "12:00:00 PM", "12:00:00"},           // the locale's long time
        {43831, 22, nullptr, "1/1/2020", "01.01.2020"},          // midnight: the date alone
        {43831.75, 22, nullptr, "1/1/2020 6:00:00 PM", "01.01.2020 18:00:00"},
        {1.25, 46, nullptr, "30:00:00", "30:00:00"},
        {-1234, 38, nullptr, "(1,234)", "(1.234)"},
        {-5, 164, "0.00;[Red]0.00", "-5.00", "-5,00"},
        {-5, 165, "000", "-005", "-005"},
        {43831, 166, "yyyy-mm-dd", "2020-01-01", "2020-01-01"},
        {43831.5, 167, "dd/mm/yyyy hh:mm", "01/01/2020 12:00", "01.01.2020 12:00"},
        {-0.0, 2, nullptr, "0.00", "0,00"},
    };
    TBook us(Us()), de(German());
    int row = 0;
    for (const auto& c : cases) {
        for (TBook* b : {&us, &de}) b->Cells().StoreFloat(0, row, c.value, b->XF(c.id, c.text ? c.text : ""));
        SCOPED_TRACE(std::to_string(row) + ": " + std::to_string(c.value));
        EXPECT_EQ(us.sheet->GetAsFmtString(0, row), c.us);
        EXPECT_EQ(de.sheet->GetAsFmtString(0, row), c.de);
        // GetAsString never formats.
        EXPECT_EQ(us.sheet->GetAsString(0, row), XLSFloatToGeneralText(c.value, Us()));
        ++row;
    }
    // Non-numbers read the same as GetAsString.
    TBook plain(Us());
    Fill(plain);
    for (int r : {rTrue, rErrNA, rText, rBlank, rMissing, rFmlText, rFmlBool, rFmlErr})
        EXPECT_EQ(plain.sheet->GetAsFmtString(0, r), plain.sheet->GetAsString(0, r)) << r;
    EXPECT_EQ(plain.sheet->GetAsFmtString(0, rFmlNum), "1234.5");
    EXPECT_EQ(plain.sheet->GetAsFmtString(0, rMissing), "");
}

TEST(SheetGetters, Date1904WorkbooksShowTheirDates) {
    TBook b(Us());
    const int iso = b.XF(164, "yyyy-mm-dd");
    b.Cells().StoreFloat(0, 0, 42369, iso);  // 2020-01-01 in the 1904 system
    b.Cells().StoreFloat(0, 1, 42369, b.XF(14));
    b.manager->Workbook().WorkbookPr.Date1904 = true;
    EXPECT_EQ(b.sheet->GetAsFmtString(0, 0), "2020-01-01");
    EXPECT_EQ(b.sheet->GetAsFmtString(0, 1), "1/1/2020");
    EXPECT_EQ(b.sheet->GetAsString(0, 0), "42369");  // the serial itself is not shifted
    b.manager->Workbook().Clear();                  // a new load counts from 1900 again
    EXPECT_FALSE(b.manager->Date1904());
    EXPECT_EQ(b.sheet->GetAsFmtString(0, 0), "2015-12-31");
}

TEST(SheetGetters, FormulaTextAndExternalBooks) {
    TBook b(Us());
    Fill(b);
    EXPECT_EQ(b.sheet->GetAsFormula(0, rFmlNum), "A1+1");
    EXPECT_THROW(b.sheet->GetAsFormula(0, rNum125), EXLSError);
    EXPECT_THROW(b.sheet->GetAsFormula(5, 5), EXLSError);
    b.manager->XLinks().Add()->Book.Target = "Other.xlsx";
    TXLSFormulaHelper& f = b.Cells().FormulaHelper();
    f.Clear();
    f.Col = 1;
    f.Row = 0;
    f.Formula = "[1]Sheet1!A1";
    f.TargetType = xctFloatFormula;
    b.Cells().StoreFormula();
    EXPECT_EQ(b.sheet->GetAsFormula(1, 0), "[Other.xlsx]Sheet1!A1");
}

// The formula services receive a compiled cell's whole block, its first byte (the marker of
// .xls tokens, or the first token) included.
TEST(SheetGetters, CompiledFormulaReachesTheServicesWhole) {
    struct TRecorder : TXLSFormulaServices {
        std::vector<uint8_t> got;
        int sheet = -2;
        bool EncodeFormula(const std::string&, int, std::vector<uint8_t>&) override { return false; }
        std::string DecodeFormula(const uint8_t* ptgs, int size, int sheetIndex) override {
            got.assign(ptgs, ptgs + size);
            sheet = sheetIndex;
            return "decoded";
        }
        TXLSNameRefKind GetFormulaRefArea(const uint8_t*, int, TXLSNameRef&) override { return xnrkFormula; }
    } services;
    TBook b(Us());
    b.manager->SetFormulaServices(&services);
    TXLSFormulaHelper& f = b.Cells().FormulaHelper();
    f.Clear();
    f.Col = 2, f.Row = 3;
    const uint8_t tokens[] = {0x1E, 0x01, 0x00};
    f.SetPtgs(tokens, sizeof tokens);
    f.TargetType = xctFloatFormula;
    b.Cells().StoreFormula();
    EXPECT_EQ(b.sheet->GetAsFormula(2, 3), "decoded");
    EXPECT_EQ(services.got, (std::vector<uint8_t>{0xFF, 0x1E, 0x01, 0x00}));
    EXPECT_EQ(services.sheet, 0);
    b.manager->SetFormulaServices(nullptr);
}

TEST(SheetGetters, DimensionsAndEmptiness) {
    TBook b(Us());
    EXPECT_TRUE(b.sheet->IsEmpty());
    b.Cells().StoreBlank(3, 4, b.XF(2));
    b.sheet->CalcDimensions();
    EXPECT_EQ(b.sheet->GetLastRow(), -2147483646);  // formatted blanks only: no rows
    EXPECT_FALSE(b.sheet->IsEmpty());               // but a blank is a cell
    b.Cells().StoreFloat(2, 7, 1, 0);
    b.Cells().StoreString(5, 2, "x", 0);
    b.sheet->CalcDimensions();
    EXPECT_EQ(b.sheet->GetLastRow(), 7);
    EXPECT_EQ(b.sheet->GetLastCol(), 5);
    EXPECT_EQ(b.sheet->Data()->GetDimension(), MakeCellArea(2, 2, 5, 7));
}

TEST(SheetGetters, SheetNamesAndPaperSize) {
    TBook b(Us());
    EXPECT_EQ(b.sheet->GetName(), "Sheet1");
    b.workbook->Add();
    b.workbook->GetItems(1)->Data()->SetName("Sheet3");
    EXPECT_EQ(b.workbook->Add()->GetName(), "Sheet4");  // Sheet3 is taken
    EXPECT_NE(b.workbook->FindSheet("sheet4"), nullptr);
    b.manager->SetDefaultPaperSize(9);
    TXLSWorksheet* s = b.workbook->Add();
    EXPECT_EQ(s->PrintSettings().PaperSize(), 9);
    const struct { int h, w; uint8_t code; } papers[] = {
        {279, 216, 1}, {356, 216, 5}, {420, 297, 8}, {297, 210, 9}, {250, 176, 9}, {216, 279, 1}};
    for (const auto& p : papers) EXPECT_EQ(PaperSizeFromDimensions(p.h, p.w), p.code) << p.h << "x" << p.w;
    // The C locale's paper is A4.
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(ReadDefaultPaperSize(), 9);
    // A locale that is not installed is read as "C" (it crashed).
    setenv("LC_ALL", "xx_XX.UTF-8", 1);
    EXPECT_EQ(ReadDefaultPaperSize(), 9);
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(SheetGetters, WrappersFollowTheDataWorksheets) {
    TBook b(Us());
    TXc12DataWorksheet* data = b.manager->Worksheets().GetItems(0);
    data->RowBreaks().Add(5, 0, 16383);
    data->PageSetup().PaperSize = 8;
    b.workbook->AfterLoad();
    ASSERT_EQ(b.workbook->GetCount(), 1);
    TXLSWorksheet* s = b.workbook->GetItems(0);
    ASSERT_EQ(s->PrintSettings().HorizPagebreaks().Count(), 1);
    EXPECT_TRUE(data->RowBreaks().GetItems(0).Man);  // a wrapped break is manual
    EXPECT_EQ(s->PrintSettings().PaperSize(), 8);   // a paper size of the file stays
    EXPECT_EQ(s->Pane().Record(), &data->SheetViews().GetItems(0).Pane);
    b.workbook->Clear();
    EXPECT_EQ(b.workbook->GetCount(), 0);
}

// The stored value beside the text: numbers, dates (numbers whose format shows dates or
// times), booleans, texts and errors; nothing for blanks and for formulas saved without a
// result, which every getter reads as empty.
TEST(SheetGetters, GetValueGivesTheStoredValueAndTheText) {
    TBook b(German());
    TXLSCellMMU& c = b.Cells();
    c.StoreFloat(0, 0, 2.6, b.XF(1));                           // "0"
    c.StoreFloat(0, 1, 43831.75, b.XF(164, "dd.mm.yyyy"));
    c.StoreFloat(0, 2, 1.25, b.XF(46));                        // [h]:mm:ss
    c.StoreFloat(0, 3, 43831.75, b.XF(14));
    c.StoreBoolean(0, 4, true, 0);
    c.StoreString(0, 5, "007", 0);
    c.StoreError(0, 6, errSpill, 0);
    c.StoreBlank(0, 7, b.XF(2));
    b.Formula(0, 8, xctFloatFormula, 12.5, "", 0);
    TXLSFormulaHelper& f = c.FormulaHelper();
    f.Clear();
    f.Col = 0, f.Row = 9, f.Formula = "A1*2";
    f.SetAsFloat(0);
    f.NoResult = true;
    c.StoreFormula();
    const struct { int row; TXLSValueKind kind; double number; const char* text; } cases[] = {
        {0, xvkNumber, 2.6, "3"},
        {1, xvkDate, 43831.75, "01.01.2020"},
        {2, xvkDate, 1.25, "30:00:00"},
        {3, xvkDate, 43831.75, "01.01.2020"},
        {4, xvkBoolean, 0, "TRUE"},
        {5, xvkText, 0, "007"},
        {6, xvkError, 0, "#SPILL!"},
        {7, xvkEmpty, 0, ""},
        {8, xvkNumber, 12.5, "12,5"},
        {9, xvkEmpty, 0, ""},    // not the number 0
        {10, xvkEmpty, 0, ""},   // a missing cell
    };
    std::string text = "left over";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        const TXLSCellValue v = b.sheet->GetValue(0, k.row, text);
        EXPECT_EQ(v.Kind, k.kind);
        EXPECT_EQ(v.Number, k.number);
        EXPECT_EQ(text, k.text);
        EXPECT_EQ(b.sheet->GetAsFmtString(0, k.row), k.text);
        EXPECT_FALSE(v.Date1904);
    }
    EXPECT_TRUE(b.sheet->GetValue(0, 4, text).Boolean);
    EXPECT_EQ(b.sheet->GetAsString(0, 9), "");
    EXPECT_EQ(std::get<uint8_t>(b.sheet->GetAsVariant(0, 9)), 0);
    EXPECT_EQ(b.sheet->CountFormulasWithoutResult(), 1);
    b.manager->Workbook().WorkbookPr.Date1904 = true;
    EXPECT_TRUE(b.sheet->GetValue(0, 1, text).Date1904);
}

// Formatted texts checked against LibreOffice's CSV export of the same cells under the same
// locale (a committed table made by data/make_display_cases.py; tests never run LibreOffice).
// en_US rows use the program's US English settings (those of the C locale), de_DE rows the
// settings of a German locale made with localedef. The table lists where ours differ and why.
TEST(SheetGetters, DisplayTextsAgreeWithLibreOffice) {
    std::ifstream in(std::string(QUILLMOOR_TEST_SOURCE_DIR) + "/data/display_cases.tsv");
    ASSERT_TRUE(in.good());
    TBook us(Us()), de(TestLocaleSettings("de_DE.UTF-8"));
    std::string line;
    int row = 0, id = 164, differences = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        ASSERT_GE(f.size(), 4u) << line;
        ASSERT_TRUE(f[0] == "en_US" || f[0] == "de_DE") << line;
        TBook& b = f[0] == "en_US" ? us : de;
        const double value = std::strtod(f[1].c_str(), nullptr);
        const std::string& format = f[2];
        // "#n" is built-in format n named by its id alone; "General" the format without text.
        const int xf = format == "General" ? 0
                       : format.size() > 1 && format[0] == '#' && std::isdigit(static_cast<unsigned char>(format[1]))
                           ? b.XF(std::atoi(format.c_str() + 1))
                           : b.XF(id++, format);
        b.Cells().StoreFloat(0, row, value, xf);
        const std::string expected = f.size() >= 5 ? f[4] : f[3];
        if (f.size() >= 5) ++differences;
        EXPECT_EQ(b.sheet->GetAsFmtString(0, row), expected) << f[0] << " / " << f[1] << " / " << format;
        ++row;
    }
    EXPECT_GT(row, 150);
    EXPECT_EQ(differences, 31);
}
