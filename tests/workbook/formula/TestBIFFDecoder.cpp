// BIFF formula tokens to text: token by token, the BIFF5 layouts, array constants, the texts
// the callback gives, and what malformed bytes do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UBIFFFormulaDecoder.h"
#include "UFormatSettings.h"
#include "UXLSErrorManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Decode(const Bytes& ptgs, bool biff8 = true, TBIFFNameTextEvent names = nullptr) {
    TBIFFDecodeOptions o;
    o.Biff8 = biff8;
    o.OnNameText = std::move(names);
    try {
        return DecodeBIFFFormula(ptgs.data(), ptgs.size(), o);
    } catch (const EXLSError& e) {
        return std::string("error: ") + e.what();
    }
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Int(uint16_t v) { return {0x1E, uint8_t(v), uint8_t(v >> 8)}; }

}  // namespace

TEST(BIFFDecoder, TokensToText) {
    const struct {
        Bytes ptgs;
        const char* text;
    } cases[] = {
        {{0x1E, 5, 0, 0x1E, 3, 0, 0x03}, "5+3"},
        {{0x1E, 5, 0, 0x1E, 3, 0, 0x06}, "5/3"},
        {{0x03}, "<Val missing>"},
        {{0x24, 0, 0, 0x01, 0xC0}, "B1"},  // both relative bits set
        {{0x24, 0, 0, 0x01, 0x00}, "$B$1"},
        {{0x44, 4, 0, 0x02, 0x80}, "$C5"},  // value class, row relative only
        {{0x65, 0, 0, 1, 0, 0, 0, 1, 0xC0}, "$A$1:B2"},
        {{0x17, 3, 0, 'a', 'b', 'c'}, "\"abc\""},
        {{0x17, 3, 0, 'a', '"', 'b'}, "\"a\"\"b\""},  // quotes doubled, as formulas write them
        {{0x17, 1, 1, 0xAC, 0x20}, "\"€\""},
        {{0x1E, 1, 0, 0x15}, "(1)"},
        {{0x1E, 2, 0, 0x13, 0x1E, 2, 0, 0x07}, "-2^2"},
        {{0x1E, 5, 0, 0x14}, "5%"},
        {{0x1E, 1, 0, 0x12}, "+1"},
        {{0x1D, 1, 0x1D, 0, 0x08}, "TRUE&FALSE"},
        {{0x1C, 0x2A}, "#N/A"},
        {{0x1C, 0x00}, "#NULL!"},
        {{0x1C, 0x99}, "#???"},
        {{0x1F, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "1.5"},
        {{0x16}, ""},
        {{0x2A, 0, 0, 0, 0}, "#REF!"},
        {{0x2B, 0, 0, 0, 0, 0, 0, 0, 0}, "#REF!"},
        // ranges, intersections and unions between references
        {{0x24, 0, 0, 0, 0xC0, 0x24, 2, 0, 1, 0xC0, 0x11}, "A1:B3"},
        {{0x24, 0, 0, 0, 0xC0, 0x24, 2, 0, 1, 0xC0, 0x0F}, "A1 B3"},
        {{0x24, 0, 0, 0, 0xC0, 0x24, 2, 0, 1, 0xC0, 0x10, 0x15}, "(A1,B3)"},
        // functions: fixed, variable, SUM attribute, choose and if attributes add nothing
        {{0x21, 19, 0}, "PI()"},
        {Cat({Int(1), {0x21, 24, 0}}), "ABS(1)"},
        {Cat({Int(1), Int(2), Int(3), {0x21, 31, 0}}), "MID(1,2,3)"},  // MID takes three, whatever its range says
        {Cat({Int(1), Int(2), Int(3), {0x22, 3, 4, 0}}), "SUM(1,2,3)"},
        {{0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0, 0}, "SUM(A1:B2)"},
        {Cat({Int(1), {0x19, 0x02, 4, 0}, Int(2), {0x19, 0x08, 3, 0, 0x16, 0x19, 0x08, 3, 0, 0x22, 3, 1, 0}}),
         "IF(1,2,)"},
        {Cat({Int(2), {0x19, 0x04, 1, 0, 2, 0, 5, 0}, Int(3), {0x22, 2, 100, 0}}), "CHOOSE(2,3)"},
        {{0x19, 0x01, 0, 0, 0x21, 63, 0}, "RAND()"},
        // spaces in front of tokens, of "(" and of ")"
        {Cat({Int(1), {0x19, 0x40, 0, 1}, Int(2), {0x19, 0x40, 0, 1, 0x03}}), "1 + 2"},
        {Cat({Int(1), {0x19, 0x40, 2, 1, 0x19, 0x40, 4, 2, 0x15}}), " (1  )"},
        {Cat({Int(1), {0x19, 0x40, 1, 1, 0x12}}), "\n+1"},
        // the markers of the model's BIFF blocks
        {{0xFF, 0x1E, 1, 0}, "1"},
        {{0xFE, 0, 0, 0x1E, 1, 0}, "1"},
        // decoding ends at token 0 and at a token it does not know
        {{0x1E, 1, 0, 0x00, 0x1E, 2, 0}, "1"},
        {{0x01, 0, 0, 0, 0}, "Unknown ptg[01]"},
        {{0x02, 0, 0, 0, 0}, "Unknown ptg[02]"},
        {{0x1E, 1, 0, 0x50}, "Unknown ptg[50]"},
        {{0x18, 0x55}, "Unknown eptg[55]"},
        {{}, "[ERROR]"},
        // memory tokens only mark a sub-expression
        {Cat({{0x29, 11, 0, 0x24, 0, 0, 0, 0xC0, 0x24, 1, 0, 1, 0xC0, 0x10, 0x15}, {0x22, 1, 4, 0}}), "SUM((A1,B2))"},
        {Cat({{0x27, 0, 0, 0, 0, 2, 0}, {0x2A, 0, 0, 0, 0}}), "#REF!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.ptgs), c.text);
    }
}

// A UTF-16 string is read whole, and the token after it is read where it starts.
TEST(BIFFDecoder, LongUtf16StringAndTheTokenAfterIt) {
    Bytes p = {0x17, 200, 1};
    for (int i = 0; i < 200; ++i) p.insert(p.end(), {0x3B, 0x04});  // U+043B
    p.insert(p.end(), {0x1E, 7, 0, 0x08});
    std::string expected = "\"";
    for (int i = 0; i < 200; ++i) expected += "\xD0\xBB";
    EXPECT_EQ(Decode(p), expected + "\"&7");
}

TEST(BIFFDecoder, ArrayConstantsReadTheirValuesBehindTheTokens) {
    const auto withExtra = [](const Bytes& tokens, const Bytes& extra) {
        Bytes p = {0xFE, uint8_t(extra.size()), uint8_t(extra.size() >> 8)};
        p.insert(p.end(), tokens.begin(), tokens.end());
        p.insert(p.end(), extra.begin(), extra.end());
        return p;
    };
    const Bytes array = {0x60, 0, 0, 0, 0, 0, 0, 0};
    const auto number = [](double v) {
        Bytes b(9, 0x01);
        std::memcpy(b.data() + 1, &v, 8);
        return b;
    };
    // 2 columns, 2 rows (stored less one), row by row
    const Bytes square = Cat({{1, 1, 0}, number(1), number(2), {0x02, 2, 0, 0, 'a', '"'}, {0x04, 1, 0, 0, 0, 0, 0, 0, 0}});
    EXPECT_EQ(Decode(withExtra(array, square)), "{1,2;\"a\"\"\",TRUE}");
    // one row of two: a row, not a column
    EXPECT_EQ(Decode(withExtra(array, Cat({{1, 0, 0}, number(1), {0x10, 0x07, 0, 0, 0, 0, 0, 0, 0}}))), "{1,#DIV/0!}");
    EXPECT_EQ(Decode(withExtra(array, Cat({{0, 1, 0}, number(1), {0x00, 0, 0, 0, 0, 0, 0, 0, 0}}))), "{1;}");
    // two constants take their values in token order
    const Bytes two = Cat({array, array, {0x21, 165, 0}});
    EXPECT_EQ(Decode(withExtra(two, Cat({{0, 0, 0}, number(1), {0, 0, 0}, number(2)}))), "MMULT({1},{2})");
    // BIFF5 stores the counts as they are and 8-bit texts with an 8-bit length
    EXPECT_EQ(Decode(withExtra(array, Cat({{2, 1, 0}, number(1), {0x02, 1, 'x'}})), false), "{1,\"x\"}");
    // a decimal comma makes "\" the column separator
    TFormatSettings fs = TFormatSettings::UsEnglish();
    fs.DecimalSeparator = ',';
    fs.ListSeparator = ';';
    TBIFFDecodeOptions o;
    o.Settings = &fs;
    const Bytes p = withExtra(array, Cat({{1, 1, 0}, number(1), number(2), number(1), number(2)}));
    EXPECT_EQ(DecodeBIFFFormula(p.data(), p.size(), o), "{1\\2;1\\2}");
}

TEST(BIFFDecoder, Biff5LayoutsAndTexts) {
    const struct {
        Bytes ptgs;
        const char* text;
    } cases[] = {
        {{0x24, 0, 0xC0, 1}, "B1"},                 // flags in the row word, column byte
        {{0x24, 4, 0x00, 2}, "$C$5"},
        {{0x25, 0, 0x00, 1, 0xC0, 0, 1}, "$A$1:B2"},
        {{0x17, 3, 'a', 'b', 'c'}, "\"abc\""},
        {{0x2A, 0, 0, 0}, "#REF!"},
        {{0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "name 1"},
        // 3-D references into the own workbook carry their sheets
        {{0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0x00, 1}, "own 1-2!$B$4"},
        {{0x3B, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 1, 0x00, 0, 1}, "own 0-0!$A$1:$B$2"},
        // ... and references into other workbooks an EXTERNSHEET record of the table (1-based)
        {{0x3A, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0}, "extern 1!A1"},
        {{0x39, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "extern 0 name 2"},
        {{0x3C, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, "#REF!"},
    };
    const auto names = [](TBIFFNameKind kind, int index, int v1, int v2, int nameIndex) -> std::string {
        switch (kind) {
            case bnkDefinedName: return "name " + std::to_string(nameIndex);
            case bnkOwnSheets:
                if (v1 == 0xFFFF) return "#REF!";
                return "own " + std::to_string(v1) + "-" + std::to_string(v2) + "!";
            case bnkExternSheet:
                return nameIndex < 0 ? "extern " + std::to_string(index) + "!"
                                     : "extern " + std::to_string(index) + " name " + std::to_string(nameIndex);
            default: return "?";
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.ptgs, false, names), c.text);
    }
}

TEST(BIFFDecoder, NamesAndSheetsComeFromTheCallback) {
    std::vector<std::string> asked;
    const auto names = [&](TBIFFNameKind kind, int index, int v1, int v2, int nameIndex) -> std::string {
        asked.push_back(std::to_string(kind) + ":" + std::to_string(index) + ":" + std::to_string(v1) + ":" +
                        std::to_string(v2) + ":" + std::to_string(nameIndex));
        return kind == bnkExternSheet && nameIndex < 0 ? "Sheet2!" : "Name";
    };
    TBIFFDecodeOptions o;
    o.SheetIndex = 3;
    o.OnNameText = names;
    const Bytes p = {0x23, 7, 0, 0, 0, 0x5A, 2, 0, 4, 0, 1, 0x00, 0x39, 5, 0, 9, 0, 0, 0, 0x18, 0x06, 0x34, 0x12, 0x05,
                     0, 0x3C, 1, 0, 0, 0, 0, 0};
    DecodeBIFFFormula(p.data(), p.size(), o);
    EXPECT_EQ(asked, (std::vector<std::string>{"0:3:0:0:7", "2:2:3:0:-1", "2:5:3:0:9", "4:3:4660:5:-1", "2:1:3:0:-1"}));
    // without a callback the placeholders stand in
    EXPECT_EQ(Decode({0x23, 1, 0, 0, 0}), "[EXTERNNAME]");
    EXPECT_EQ(Decode({0x39, 4, 0, 1, 0, 0, 0}), "[EXTERNNAME 4]");
    EXPECT_EQ(Decode({0x3A, 0, 0, 0, 0, 0, 0}), "[ExternSheet]!$A$1");
    EXPECT_EQ(Decode({0x3C, 0, 0, 0, 0, 0, 0}), "[ExternSheet]!#REF!");
}

TEST(BIFFDecoder, RelativeTokensCountFromTheBaseCell) {
    TBIFFDecodeOptions o;
    o.BaseCol = 5;
    o.BaseRow = 10;
    // ptgRefN: row offset 2 and column offset -1 (low byte 255), both relative
    const Bytes ref = {0x2C, 2, 0, 0xFF, 0xC0};
    EXPECT_EQ(DecodeBIFFFormula(ref.data(), ref.size(), o), "E13");
    const Bytes area = {0x2D, 0xFF, 0xFF, 0, 0, 0x01, 0xC0, 0x03, 0x00};  // rows -1 and $1, columns +1 and $D
    EXPECT_EQ(DecodeBIFFFormula(area.data(), area.size(), o), "G10:$D$1");
    o.Biff8 = false;
    const Bytes ref5 = {0x2C, 0xFF, 0xFF, 0x01};  // 14-bit row offset -1, column offset +1
    EXPECT_EQ(DecodeBIFFFormula(ref5.data(), ref5.size(), o), "G10");
    o.Biff8 = true;
    o.BaseCol = o.BaseRow = -1;  // no base: relative parts count from A1
    EXPECT_EQ(DecodeBIFFFormula(ref.data(), ref.size(), o), "IV3");
}

TEST(BIFFDecoder, MalformedBytesRaiseClearErrors) {
    const struct {
        Bytes ptgs;
        const char* message;
    } cases[] = {
        {{0x24, 0, 0}, "Formula token 24 at byte 0 runs past the end of the formula"},
        {{0x17, 5, 0, 'a'}, "Formula token 17 at byte 0 runs past the end of the formula"},
        {{0x17}, "Formula token 17 is cut off"},
        {{0x19, 0x04, 0xFF, 0xFF}, "Formula token 19 at byte 0 runs past the end of the formula"},
        {{0x21, 24, 0}, "Function arguments missing"},
        {{0x21, 0x90, 0x01}, "Unknown function id \"400\""},
        {{0x22, 3, 4, 0}, "Function arguments missing"},
        {{0x20, 0, 0, 0, 0, 0, 0, 0}, "Formula array constant has no values: the formula carries no extra data"},
        {{0xFE, 9, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}, "Formula extra data is longer than the formula"},
        {{0xFE, 3, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Formula array constant runs past the formula's extra data"},
        {{0xFE, 4, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "Bad element ID#7 in array"},
        {{0xFE, 1}, "Formula extra-data marker is cut off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Decode(c.ptgs), std::string("error: ") + c.message);
    }
}

// Hostile tokens cannot make the text, or the work of making it, grow without bound.
TEST(BIFFDecoder, TextLengthIsBounded) {
    Bytes p = {0x17, 200, 0};
    p.insert(p.end(), 200, 'x');
    for (int i = 0; i < 20000; ++i) p.push_back(0x15);
    EXPECT_EQ(Decode(p), "error: Formula text is too long");
}

TEST(BIFFDecoder, ExtraSizeOfArraysAndMemoryAreas) {
    const Bytes tokens = {0x20, 0, 0, 0, 0, 0, 0, 0, 0x26, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0};
    Bytes extra = {0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};  // one number
    extra.insert(extra.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // one range of a memory area
    extra.insert(extra.end(), {0, 0, 0, 0x02, 2, 0, 1, 'a', 0, 'b', 0});  // one UTF-16 string
    const size_t with = extra.size();
    extra.insert(extra.end(), {9, 9, 9});  // what follows the extra data
    EXPECT_EQ(BIFFFormulaExtraSize(tokens.data(), tokens.size(), extra.data(), extra.size(), true), with);
    EXPECT_THROW(BIFFFormulaExtraSize(tokens.data(), tokens.size(), extra.data(), 5, true), EXLSError);
}
