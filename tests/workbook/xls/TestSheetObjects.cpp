// The BIFF sheet objects read from several records at once: data validations (DVAL, DV),
// conditional formats (CONDFMT, CF) and autofilters (AUTOFILTERINFO, AUTOFILTER), record by
// record, with the formula text they show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UAutoFilters.h"
#include "UConditionalFormats.h"
#include "UDataValidations.h"
#include "UFormatSettings.h"
#include "UFormulaHandler.h"
#include "UInternalNames.h"
#include "UXLSErrorManager.h"
#include "XLSReaderTestUtil.h"

using xlsread::Put16;
using xlsread::Put32;
using xlsread::PutDouble;
using xlsread::Raw;
using xlstest::Record;

namespace {

// The records that follow the one being read, handed out while their ids are asked for.
struct Following {
    std::vector<Record> records;
    size_t at = 0;
    TBIFFNextRecord Next() {
        return [this](uint16_t id, std::vector<uint8_t>& data) {
            if (at >= records.size() || records[at].id != id) return false;
            data = records[at++].data;
            return true;
        };
    }
};

TBIFFRecordView View(const std::vector<uint8_t>& data, const char* name = "TEST") {
    return TBIFFRecordView(data, name);
}

// A DV text: count, option byte, characters (UTF-16 when `wide`).
void PutText(std::vector<uint8_t>& d, const std::u16string& text, bool wide = false) {
    Put16(d, uint16_t(text.size()));
    if (text.empty()) return;
    d.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
        d.push_back(uint8_t(c));
        if (wide) d.push_back(uint8_t(c >> 8));
    }
}

void PutRef8(std::vector<uint8_t>& d, int c1, int r1, int c2, int r2) {
    Put16(d, uint16_t(r1)), Put16(d, uint16_t(r2)), Put16(d, uint16_t(c1)), Put16(d, uint16_t(c2));
}

// A DV record: option word, four texts, two formulas, the ranges.
std::vector<uint8_t> DV(uint32_t options, const std::vector<std::u16string>& texts, const std::vector<uint8_t>& f1,
                        const std::vector<uint8_t>& f2, const std::vector<std::array<int, 4>>& ranges,
                        bool wide = false) {
    std::vector<uint8_t> d;
    Put32(d, options);
    for (const auto& t : texts) PutText(d, t, wide);
    for (const auto* f : {&f1, &f2}) {
        Put16(d, uint16_t(f->size())), Put16(d, 0);
        d.insert(d.end(), f->begin(), f->end());
    }
    Put16(d, uint16_t(ranges.size()));
    for (const auto& r : ranges) PutRef8(d, r[0], r[1], r[2], r[3]);
    return d;
}

std::vector<uint8_t> DVAL(uint32_t count) {
    std::vector<uint8_t> d;
    Put16(d, 0), Put32(d, 0), Put32(d, 0), Put32(d, 0xFFFFFFFF), Put32(d, count);
    return d;
}

const std::vector<uint8_t> kInt1 = {0x1E, 0x01, 0x00}, kInt10 = {0x1E, 0x0A, 0x00};

// A formula handler of a workbook with the sheets Data and Other.
struct Formulas {
    TFormulaHandler handler{TFormatSettings::UsEnglish()};
    Formulas() { handler.SetSheetNames({"Data", "Other"}); }
};

}  // namespace

// ---- validations ----

TEST(DataValidations, RecordsFillValidations) {
    Formulas f;
    TDataValidations list(nullptr, &f.handler);
    // list type (3), stop, equal (2), blanks allowed, prompt and error shown
    const uint32_t listOptions = 3 | 0x100 | 0x40000 | 0x80000 | 2u << 20;
    const std::vector<uint8_t> items = {0x17, 9, 0, 'a', 'b', 0, 'c', 'd', 'e', 0, 'f', 'g'};  // "ab\0cde\0fg"
    const std::vector<std::u16string> texts = {u"Pick", u"", std::u16string(1, u'\0'), u"  from the list \n"};
    Following after{{Raw(0x01BE, DV(listOptions, texts, items, {}, {{1, 1, 1, 4}})),
                     Raw(0x01BE, DV(1 | 1u << 4, {u"", u"\u0416\u0430", u"", u""}, kInt1, kInt10,
                                    {{0, 0, 0, 0}, {2, 2, 3, 3}}, true)),
                     Raw(0x0203, {})}};
    list.ReadDVAL(View(DVAL(2)), after.Next());
    EXPECT_EQ(after.at, 2u);  // the cell after the DV records is left
    ASSERT_EQ(list.Count(), 2);
    const TDataValidation& a = list.Items(0);
    EXPECT_EQ(a.ValidationType(), vtList);
    EXPECT_EQ(a.ValidationStyle(), vsStop);
    EXPECT_EQ(a.ValidationOperator(), vopEqual);
    EXPECT_EQ(a.OptionWord(), listOptions);
    EXPECT_EQ(a.Options(), ValidationOptionBit(voAllowEmptyCells) | ValidationOptionBit(voShowPromptBox) |
                               ValidationOptionBit(voShowErrorBox));
    EXPECT_EQ(a.InputTitle, "Pick");
    EXPECT_EQ(a.ErrorTitle, "");      // a count of 0
    EXPECT_EQ(a.InputMsg, "");        // one zero character
    EXPECT_EQ(a.ErrorMsg, "from the list");  // blanks and control characters trimmed
    EXPECT_EQ(a.Expression1(), "\"ab,cde,fg\"");  // the list's zero separators shown as commas
    EXPECT_EQ(a.Expression2(), "");
    EXPECT_EQ(a.Areas.Count(), 1);
    const TDataValidation& b = list.Items(1);
    EXPECT_EQ(b.ValidationType(), vtInteger);
    EXPECT_EQ(b.ValidationStyle(), vsWarning);
    EXPECT_EQ(b.ValidationOperator(), vopBetween);
    EXPECT_EQ(b.Options(), 0);
    EXPECT_EQ(b.ErrorTitle, "\u0416\u0430");
    EXPECT_EQ(b.Expression1(), "1");
    EXPECT_EQ(b.Expression2(), "10");
    EXPECT_EQ(b.Areas.Count(), 2);
    EXPECT_EQ(list.DropDownObjectId(), 0xFFFFFFFFu);
}

// A relative reference of a validation formula counts from the first cell of its first range.
TEST(DataValidations, RelativeReferencesCountFromTheFirstRange) {
    Formulas f;
    TDataValidations list(nullptr, &f.handler);
    const std::vector<uint8_t> isNumber = {0x4C, 0x00, 0x00, 0x00, 0xC0, 0x41, 0x80, 0x00};  // ISNUMBER(RC)
    list.Add()->ReadDV(View(DV(7, {u"", u"", u"", u""}, isNumber, {}, {{2, 24, 2, 29}})));
    EXPECT_EQ(list.Items(0).Expression1(), "ISNUMBER(C25)");
}

TEST(DataValidations, EdgesOfTheRecords) {
    Formulas f;
    TDataValidations list(nullptr, &f.handler);
    Following none{{Raw(0x01BE, DV(0, {u"", u"", u"", u""}, {}, {}, {}))}};
    list.ReadDVAL(View(DVAL(0)), none.Next());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(none.at, 0u);  // announcing none reads none

    // A range count above 4095 is no count.
    std::vector<uint8_t> many = DV(0, {u"", u"", u"", u""}, {}, {}, {});
    many[many.size() - 2] = 0x00, many[many.size() - 1] = 0x10;  // 4096
    list.Add()->ReadDV(View(many));
    EXPECT_EQ(list.Items(0).Areas.Count(), 0);

    std::vector<uint8_t> odd = DV(0, {u"x", u"", u"", u""}, {}, {}, {});
    odd[6] = 2;  // the option byte of the first text
    try {
        list.Add()->ReadDV(View(odd));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unhandled string in DV");
    }

    // Fewer DV records than announced: the validations read stay, the record found is left.
    Following short_{{Raw(0x01BE, DV(0, {u"", u"", u"", u""}, {}, {}, {})), Raw(0x0203, {})}};
    list.Clear();
    try {
        list.ReadDVAL(View(DVAL(3)), short_.Next());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Excpected record missing: DV");
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(short_.at, 1u);

    std::vector<uint8_t> cut = DV(0, {u"", u"", u"", u""}, kInt1, {}, {{0, 0, 0, 0}});
    cut.resize(cut.size() - 3);
    EXPECT_THROW(list.Add()->ReadDV(View(cut, "DV")), EFormatError);
    EXPECT_THROW(list.ReadDVAL(View(std::vector<uint8_t>(10, 0)), short_.Next()), EFormatError);
}

TEST(DataValidations, WrittenExpressionsAndCopies) {
    Formulas f;
    TDataValidations list(nullptr, &f.handler);
    TDataValidation& v = *list.Add();
    EXPECT_FALSE(v.Assigned());
    EXPECT_EQ(v.ValidationType(), vtNumber);
    EXPECT_EQ(v.Options(), 13);
    v.InputTitle = "Title";
    EXPECT_FALSE(v.Assigned());  // texts do not assign
    v.SetExpression1("SUM(A1:B2)");
    v.SetExpression2("Other!$C$3");
    EXPECT_TRUE(v.Assigned());
    EXPECT_EQ(v.Expression1(), "SUM(A1:B2)");
    EXPECT_EQ(v.Expression2(), "Other!$C$3");
    std::string longText = "1";
    for (int i = 0; i < 200; ++i) longText += "+1";
    try {
        v.SetExpression1(longText);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Formula buffer overflow.");
    }
    v.SetValidationType(vtDate);
    v.SetOptions(ValidationOptionBit(voSupressDropDown));
    v.Areas.AddArea(1, 1, 2, 2);

    TDataValidation& copy = *list.Add();
    copy.AssignFrom(v);
    EXPECT_TRUE(copy.Assigned());
    EXPECT_EQ(copy.ValidationType(), vtDate);
    EXPECT_EQ(copy.InputTitle, "Title");
    EXPECT_EQ(copy.Expression2(), "Other!$C$3");
    EXPECT_EQ(copy.Options(), 13);  // the option set is not copied
    EXPECT_EQ(copy.Areas.Count(), 1);
    copy.Move(1, 0);
    EXPECT_TRUE(copy.Intersect(3, 2, 3, 2));
    EXPECT_FALSE(v.Intersect(3, 2, 3, 2));  // the copy has areas of its own
}

// ---- conditional formats ----

namespace {

std::vector<uint8_t> CONDFMT(int cfCount, const std::vector<std::array<int, 4>>& ranges) {
    std::vector<uint8_t> d;
    Put16(d, uint16_t(cfCount)), Put16(d, 0);
    PutRef8(d, 0, 0, 0, 0);
    Put16(d, uint16_t(ranges.size()));
    for (const auto& r : ranges) PutRef8(d, r[0], r[1], r[2], r[3]);
    return d;
}

// A CF record: header, the blocks given (already laid out), the formulas.
std::vector<uint8_t> CF(uint8_t type, uint8_t op, uint32_t flags, const std::vector<uint8_t>& blocks,
                        const std::vector<uint8_t>& f1, const std::vector<uint8_t>& f2, uint16_t reserved = 0) {
    std::vector<uint8_t> d{type, op};
    Put16(d, uint16_t(f1.size())), Put16(d, uint16_t(f2.size())), Put32(d, flags), Put16(d, reserved);
    d.insert(d.end(), blocks.begin(), blocks.end());
    d.insert(d.end(), f1.begin(), f1.end());
    d.insert(d.end(), f2.begin(), f2.end());
    return d;
}

std::vector<uint8_t> FontBlock(uint32_t height, uint32_t options, uint16_t weight, uint32_t color) {
    std::vector<uint8_t> b(118, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put32(64, height), put32(68, options), put32(80, color);
    b[72] = uint8_t(weight), b[73] = uint8_t(weight >> 8);
    return b;
}

}  // namespace

TEST(ConditionalFormats, RecordsFillConditions) {
    Formulas f;
    TConditionalFormats list(nullptr, &f.handler);
    std::vector<uint8_t> border = {0x21, 0x43, 0, 0, 0, 0, 0, 0};  // styles 1, 2, 3, 4
    const uint32_t colors = 10u | 11u << 7 | 12u << 16 | 13u << 23;
    std::memcpy(border.data() + 2, &colors, 4);
    const std::vector<uint8_t> pattern = {0x00, 0x04, 0x3C | 0x80, 0x05};  // solid; colours 60 and 11
    std::vector<uint8_t> borderAndPattern = border;
    borderAndPattern.insert(borderAndPattern.end(), pattern.begin(), pattern.end());
    // bits 28 and 29; the left border (10) and the second pattern colour (18) not set
    const uint32_t flags = 1u << 28 | 1u << 29 | 1u << 10 | 1u << 18;
    Following after{{Raw(0x01B1, CF(1, coBetween, 1u << 26, FontBlock(240, 0x80, 700, 10), kInt1, kInt10)),
                     Raw(0x01B1, CF(2, 0, flags, borderAndPattern, {0x4C, 0, 0, 0, 0xC0}, {})), Raw(0x01B1, {})}};
    list.ReadCONDFMT(View(CONDFMT(2, {{0, 0, 0, 9}, {2, 0, 2, 9}})), after.Next());
    EXPECT_EQ(after.at, 2u);  // the third CF is not this format's
    ASSERT_EQ(list.Count(), 1);
    const TConditionalFormat& fmt = list.Items(0);
    EXPECT_EQ(fmt.Areas.Count(), 2);

    const TCondFmtData& c1 = fmt.Condition1;
    EXPECT_TRUE(c1.CompareCell());
    EXPECT_EQ(c1.CompOperator(), coBetween);
    EXPECT_EQ(c1.Formula1(), "1");  // right after the font block, at 130
    EXPECT_EQ(c1.Formula2(), "10");
    EXPECT_TRUE(c1.FmtFont.Assigned());
    EXPECT_EQ(c1.FmtFont.Height20(), 240);
    EXPECT_EQ(c1.FmtFont.FontStyle(), FontStyleBit(xfsStrikeOut) | FontStyleBit(xfsBold));
    EXPECT_EQ(c1.FmtFont.Color(), 10);

    const TCondFmtData& c2 = fmt.Condition2;
    EXPECT_FALSE(c2.CompareCell());
    EXPECT_EQ(c2.Formula1(), "A1");  // relative to the first range's first cell
    EXPECT_FALSE(c2.FmtFont.Assigned());
    EXPECT_EQ(c2.FmtBorder.LeftStyle(), cbsThin);  // the border block at 12
    EXPECT_EQ(c2.FmtBorder.BottomStyle(), cbsDotted);
    EXPECT_EQ(c2.FmtBorder.TopColor(), 12);
    EXPECT_FALSE(c2.FmtBorder.LeftSet);
    EXPECT_TRUE(c2.FmtBorder.BottomSet);
    EXPECT_EQ(c2.FmtPattern.FillPattern(), efpSolid);  // the pattern block at 20
    EXPECT_EQ(c2.FmtPattern.BackColor(), 60);
    EXPECT_EQ(c2.FmtPattern.ForeColor(), 11);
    EXPECT_TRUE(c2.FmtPattern.PatternSet && c2.FmtPattern.BackColorSet && !c2.FmtPattern.ForeColorSet);

    const TCondFmtData& c3 = fmt.Condition3;  // as created
    EXPECT_TRUE(c3.CompareCell());
    EXPECT_EQ(c3.CompOperator(), coEqual);
    EXPECT_EQ(c3.Formula1(), "");
    EXPECT_EQ(c3.Flags(), 0x003FFFFFu);
}

// Number-format and alignment blocks are passed over: the blocks after them and the formulas
// are still found.
TEST(ConditionalFormats, BlocksTheConditionDoesNotKeep) {
    Formulas f;
    TConditionalFormats list(nullptr, &f.handler);
    const std::vector<uint8_t> ownFormat = {9, 0, 4, 0, 0, '0', '.', '0', '%'};  // its size, then "0.0%"
    std::vector<uint8_t> blocks = ownFormat;
    const std::vector<uint8_t> font = FontBlock(0xFFFFFFFF, 2, 400, 0xFFFFFFFF);
    blocks.insert(blocks.end(), font.begin(), font.end());
    blocks.insert(blocks.end(), 8, 0);  // alignment
    blocks.insert(blocks.end(), {0x00, 0x08, 0x05, 0x00});  // pattern 2, colour 5
    const uint32_t flags = 1u << 25 | 1u << 26 | 1u << 27 | 1u << 29;
    Following after{{Raw(0x01B1, CF(1, coGreater, flags, blocks, kInt10, {}, 1))}};
    list.ReadCONDFMT(View(CONDFMT(1, {{0, 0, 3, 3}})), after.Next());
    const TCondFmtData& c = list.Items(0).Condition1;
    EXPECT_EQ(c.FmtFont.FontStyle(), FontStyleBit(xfsItalic));
    EXPECT_EQ(c.FmtFont.Height20(), 0);
    EXPECT_EQ(c.FmtFont.Color(), 64);
    EXPECT_EQ(c.FmtPattern.FillPattern(), efpMediumGray);
    EXPECT_EQ(c.FmtPattern.BackColor(), 5);
    EXPECT_EQ(c.Formula1(), "10");
}

TEST(ConditionalFormats, FailuresKeepWhatWasRead) {
    Formulas f;
    TConditionalFormats list(nullptr, &f.handler);
    Following none;
    for (int count : {0, 4}) {
        try {
            list.ReadCONDFMT(View(CONDFMT(count, {{0, 0, 0, 0}})), none.Next());
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Bad number of CF records.");
        }
    }
    EXPECT_EQ(list.Count(), 2);  // each format stays with its ranges
    EXPECT_EQ(list.Items(1).Areas.Count(), 1);

    Following one{{Raw(0x01B1, CF(1, coEqual, 0, {}, kInt1, {})), Raw(0x0203, {})}};
    try {
        list.ReadCONDFMT(View(CONDFMT(3, {})), one.Next());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Excpected record missing: CF");
    }
    EXPECT_EQ(list.Items(2).Condition1.Formula1(), "1");
    EXPECT_EQ(one.at, 1u);

    // Formulas longer than the record, a block cut short, ranges beyond the record.
    std::vector<uint8_t> tooLong = CF(1, coEqual, 0, {}, kInt1, {});
    tooLong[2] = 40;
    TCondFmtData c(&list.Items(0));
    EXPECT_THROW(c.LoadRecord(View(tooLong, "CF")), EFormatError);
    EXPECT_THROW(c.LoadRecord(View(CF(1, coEqual, 1u << 26, std::vector<uint8_t>(50, 0), kInt1, {}), "CF")),
                 EFormatError);
    std::vector<uint8_t> ranges = CONDFMT(1, {{0, 0, 0, 0}});
    ranges[12] = 9;
    EXPECT_THROW(list.ReadCONDFMT(View(ranges), none.Next()), EFormatError);
}

TEST(ConditionalFormats, WrittenFormattingChangesItsOwnBits) {
    Formulas f;
    TConditionalFormats list(nullptr, &f.handler);
    TCondFmtData& c = list.Add()->Condition1;

    TCondFmtFont& font = c.FmtFont;
    font.SetHeight20(0);
    EXPECT_EQ(font.Height20(), 0);
    EXPECT_FALSE(font.Assigned());
    font.SetHeight20(300);
    EXPECT_EQ(font.Height20(), 300);
    EXPECT_TRUE(font.Assigned());
    font.SetFontStyle(FontStyleBit(xfsBold) | FontStyleBit(xfsItalic));
    EXPECT_EQ(font.FontStyle(), FontStyleBit(xfsBold) | FontStyleBit(xfsItalic));
    EXPECT_EQ(font.Block()[88] & 0x82, 0x80);  // style and weight set, strike-out not
    font.SetUnderline(xulDoubleAccount);
    EXPECT_EQ(font.Underline(), xulDoubleAccount);
    EXPECT_EQ(font.Block()[76], 0x22);
    EXPECT_EQ(font.Block()[96], 0);
    font.SetEscapment(xssSubscript);
    EXPECT_EQ(font.Escapment(), xssSubscript);
    font.SetColor(10);
    EXPECT_EQ(font.Color(), 10);
    font.SetColor(64);
    EXPECT_EQ(font.Color(), 64);
    EXPECT_EQ(font.Block()[80], 0xFF);

    TCondFmtBorder& border = c.FmtBorder;
    border.SetBottomColor(20);
    border.SetTopColor(5);
    EXPECT_EQ(border.TopColor(), 5);
    EXPECT_EQ(border.BottomColor(), 20);  // only bits 16-22 changed
    EXPECT_EQ(border.LeftColor(), 64);
    border.SetRightStyle(cbsDouble);
    EXPECT_EQ(border.RightStyle(), cbsDouble);
    EXPECT_TRUE(border.RightSet);
    EXPECT_EQ(border.LeftStyle(), cbsNone);

    TCondFmtPattern& pattern = c.FmtPattern;
    EXPECT_EQ(pattern.BackColor(), 64);  // 0 reads as automatic
    pattern.SetBackColor(12);
    pattern.SetForeColor(13);
    pattern.SetFillPattern(efpLightGrid);
    EXPECT_EQ(pattern.BackColor(), 12);
    EXPECT_EQ(pattern.ForeColor(), 13);
    EXPECT_EQ(pattern.FillPattern(), efpLightGrid);
    pattern.SetBackColor(64);
    EXPECT_EQ(pattern.BackColor(), 64);
    EXPECT_FALSE(pattern.BackColorSet);
    EXPECT_EQ(pattern.ForeColor(), 13);

    c.SetCompareCell(false);
    c.SetCompOperator(coLess);
    c.SetFormula1("A1>Other!B2");
    EXPECT_EQ(c.Formula1(), "A1>Other!B2");
    c.SetFormula1("");
    EXPECT_EQ(c.Formula1(), "");
    EXPECT_TRUE(c.Tokens1().empty());

    TConditionalFormat& copy = *list.Add();
    c.SetFormula2("3");
    list.Items(0).Areas.AddArea(0, 0, 1, 1);
    copy.AssignFrom(list.Items(0));
    EXPECT_FALSE(copy.Condition1.CompareCell());
    EXPECT_EQ(copy.Condition1.Formula2(), "3");
    EXPECT_EQ(copy.Condition1.FmtFont.Height20(), 300);
    EXPECT_EQ(copy.Condition1.FmtPattern.ForeColor(), 13);
    EXPECT_EQ(copy.Areas.Count(), 1);
}

// ---- autofilters ----

namespace {

// A criterion of 10 bytes.
std::vector<uint8_t> Doper(uint8_t type, uint8_t op, const std::vector<uint8_t>& value = {}) {
    std::vector<uint8_t> d{type, op};
    d.insert(d.end(), value.begin(), value.end());
    d.resize(10, 0);
    return d;
}

std::vector<uint8_t> AutoFilter(uint16_t column, uint16_t flags, const std::vector<uint8_t>& c1,
                                const std::vector<uint8_t>& c2, const std::vector<uint8_t>& texts = {}) {
    std::vector<uint8_t> d;
    Put16(d, column), Put16(d, flags);
    d.insert(d.end(), c1.begin(), c1.end());
    d.insert(d.end(), c2.begin(), c2.end());
    d.insert(d.end(), texts.begin(), texts.end());
    return d;
}

std::vector<uint8_t> Info(uint16_t entries) {
    std::vector<uint8_t> d;
    Put16(d, entries);
    return d;
}

std::vector<uint8_t> Ieee(double v) {
    std::vector<uint8_t> d;
    PutDouble(d, v);
    return d;
}

}  // namespace

TEST(AutoFilters, FiltersLandAtTheirColumns) {
    TAutoFilters list(nullptr, nullptr);
    const std::vector<uint8_t> texts = {0, 'a', 'b', 'c', 0, 'd', 'e'};
    Following after{{Raw(0x009E, AutoFilter(2, 0x0001, Doper(0x04, 2, Ieee(2.5)), Doper(0x08, 5, {1, 0}))),
                     Raw(0x009E, AutoFilter(0, 0, Doper(0x06, 2, {0, 0, 0, 0, 3}), Doper(0x06, 4, {0, 0, 0, 0, 2}),
                                            texts)),
                     Raw(0x009E, AutoFilter(1, 0, Doper(0x02, 1, {0x06, 0, 0, 0}), Doper(0x0C, 2))),
                     Raw(0x009E, AutoFilter(4, 0, Doper(0x08, 2, {0x07, 1}), Doper(0x00, 0))), Raw(0x0203, {})}};
    list.Read(0x009D, View(Info(5)), after.Next());
    EXPECT_EQ(after.at, 4u);
    EXPECT_EQ(list.EntryCount(), 5);
    ASSERT_EQ(list.Count(), 5);  // column 2 first: null, null, then the filter
    EXPECT_EQ(list.GetItems(3), nullptr);
    const TAutoFilter& two = *list.GetItems(2);
    EXPECT_EQ(two.Flags, 1);
    EXPECT_EQ(two.Condition1.Data.ValueKind, afvNumber);
    EXPECT_EQ(two.Condition1.Data.Operator, 2);
    EXPECT_EQ(two.Condition1.Data.Number, 2.5);
    EXPECT_EQ(two.Condition2.Data.ValueKind, afvBoolean);
    EXPECT_EQ(two.Condition2.Data.BoolErrValue, 1);
    const TAutoFilter& zero = *list.GetItems(0);  // came after column 2: takes its free place
    EXPECT_EQ(zero.Condition1.Data.StrValue, "abc");
    EXPECT_EQ(zero.Condition2.Data.StrValue, "de");  // 4 bytes after the first text's option byte
    EXPECT_EQ(zero.Condition2.Data.Operator, 4);
    const TAutoFilter& one = *list.GetItems(1);
    EXPECT_EQ(one.Condition1.Data.Number, 1.0);  // an RK number
    EXPECT_EQ(one.Condition2.Data.ValueKind, afvNone);  // all blanks
    EXPECT_EQ(list.GetItems(4)->Condition1.Data.ValueKind, afvError);
    EXPECT_EQ(list.GetItems(4)->Condition1.Data.BoolErrValue, 0x07);
    EXPECT_FALSE(list.Reading());
}

TEST(AutoFilters, FilterModeTakesTheInfoAfterIt) {
    TAutoFilters list(nullptr, nullptr);
    Following after{{Raw(0x009D, Info(3)), Raw(0x009E, AutoFilter(0, 0, Doper(0, 0), Doper(0, 0))),
                     Raw(0x009E, AutoFilter(1, 0, Doper(0, 0), Doper(0, 0)))}};
    list.Read(0x009B, View({}), after.Next());
    EXPECT_EQ(list.EntryCount(), 3);
    EXPECT_EQ(list.Count(), 2);
    Following alone;
    list.Read(0x009B, View({}), alone.Next());  // a filter mode alone keeps the count
    EXPECT_EQ(list.EntryCount(), 3);

    Following wide{{Raw(0x009E, AutoFilter(0, 0, Doper(0x06, 2, {0, 0, 0, 0, 2}), Doper(0, 0),
                                           {1, 0x16, 0x04, 0x30, 0x04}))}};
    list.Clear();
    list.Read(0x009D, View(Info(1)), wide.Next());
    EXPECT_EQ(list.GetItems(0)->Condition1.Data.StrValue, "\u0416\u0430");
}

TEST(AutoFilters, DamagedRecordsKeepWhatWasRead) {
    TAutoFilters list(nullptr, nullptr);
    Following after{{Raw(0x009E, AutoFilter(0, 0, Doper(0, 0), Doper(0, 0))),
                     Raw(0x009E, AutoFilter(300, 0, Doper(0, 0), Doper(0, 0))),
                     Raw(0x009E, AutoFilter(1, 0, Doper(0, 0), Doper(0, 0)))}};
    EXPECT_THROW(list.Read(0x009D, View(Info(2)), after.Next()), EFormatError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Reading());
    Following cut{{Raw(0x009E, AutoFilter(0, 0, Doper(0x06, 2, {0, 0, 0, 0, 9}), Doper(0, 0), {0, 'a'}))}};
    EXPECT_THROW(list.Read(0x009D, View(Info(2)), cut.Next()), EFormatError);
    EXPECT_THROW(list.Read(0x009D, View({1}), cut.Next()), EFormatError);
}

// The filter range is the sheet's built-in filter-database name; clearing the filters deletes it.
TEST(AutoFilters, ClearingDeletesTheFilterDatabaseName) {
    TInternalNames names;
    TInternalName* other = names.Add();
    other->SetName("Prices");
    TInternalName* db = names.Add();
    db->NameBytes = std::string(1, '\0') + char(13);
    db->Options = 1;
    db->SheetIndex = 2;  // the second sheet
    TSheets sheets(nullptr);
    TSheet* first = sheets.Add(0);
    TSheet* second = sheets.Add(0);
    first->SetSheetIndex(0);
    second->SetSheetIndex(1);
    TAutoFilters a(first, &names), b(second, &names);
    Following none;
    a.Read(0x009D, View(Info(1)), none.Next());
    b.Read(0x009D, View(Info(1)), none.Next());
    EXPECT_EQ(a.FilterDatabase(), nullptr);
    EXPECT_EQ(b.FilterDatabase(), db);
    b.Clear();
    b.Clear();
    EXPECT_EQ(names.Count(), 1);
    EXPECT_EQ(names.GetItems(0).GetName(), "Prices");
    EXPECT_EQ(b.Count(), 0);
}
