// Formula text to BIFF8 tokens through the formula handler of an .xls workbook: the bytes of
// the encoder's cases, their text back through the decoder, and the errors it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UFormat.h"
#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"

namespace {

std::string Hex(const uint8_t* p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Format(i ? " %02X" : "%02X", p[i]);
    return s;
}

// A workbook of four sheets with a workbook-level name and a name of its second sheet.
struct TBook {
    TFormulaHandler handler{TFormatSettings::UsEnglish()};
    TBook() {
        handler.SetSheetNames({"Sheet1", "Sheet2", "My Sheet", "Bob's"});
        handler.InternalNames().Add()->SetName("Rate");
        TInternalName* local = handler.InternalNames().Add();
        local->SetName("LocalN");
        local->SheetIndex = 2;
    }
    // The tokens as hex, or "error: " and the message.
    std::string Encode(const std::string& text, uint8_t cls = 0, size_t size = 512) {
        std::vector<uint8_t> buffer(size);
        try {
            return Hex(buffer.data(), handler.EncodeFormula(text, cls, size, buffer.data()));
        } catch (const Exception& e) {
            return std::string("error: ") + e.what();
        }
    }
    std::string RoundTrip(const std::string& text) {
        std::vector<uint8_t> buffer(1024);
        const int n = handler.EncodeFormula(text, 0, buffer.size(), buffer.data());
        return handler.DecodeFormula(buffer.data(), size_t(n));
    }
};

}  // namespace

TEST(BIFFEncoder, TokensOfTheEncodersCases) {
    const struct {
        const char* text;
        const char* hex;
    } cases[] = {
        {"A1+1", "44 00 00 00 C0 1E 01 00 03"},
        {"$A$1", "44 00 00 00 00"},
        {"A1:B2", "45 00 00 01 00 00 C0 01 C0"},
        {"SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},  // reference class from the table
        {"NOW()+1", "41 4A 00 1E 01 00 03"},
        {"5%+1", "1E 05 00 14 1E 01 00 03"},
        {"-(1)", "1E 01 00 15 13"},
        {"1 = 2", "1E 01 00 19 40 00 01 1E 02 00 19 40 00 01 0B"},
        {"65535", "1E FF FF"},
        {"65536", "1F 00 00 00 00 00 00 F0 40"},
        {"1.5", "1F 00 00 00 00 00 00 F8 3F"},
        {"Sheet1!A1", "5A 00 00 00 00 00 C0"},
        {"SUM(1", "1E 01 00 42 01 04 00"},
        {"\"\"", "17 00 00"},
        {"\"ab\"", "17 02 01 61 00 62 00"},
        {"TRUE", "1D 01"},
        {"#N/A", "1C 2A"},
        {"Rate", "43 01 00 00 00"},
        {"Sheet2!LocalN", "43 02 00 00 00"},
        {"IF(A1,,1)", "44 00 00 00 C0 16 1E 01 00 42 03 01 00"},
        {"PI()", "41 13 00"},
        {"Sheet1:Sheet2!B2", "5A 01 00 01 00 01 C0"},
        {"'C:\\dir\\[ext.xls]Sheet1'!A1", "5A 02 00 00 00 00 C0"},
    };
    TBook book;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(book.Encode(c.text), c.hex);
    }
}

TEST(BIFFEncoder, TheClassOfTheFormulaGoesToItsOperands) {
    TBook book;
    EXPECT_EQ(book.Encode("A1", 0x20), "24 00 00 00 C0");
    EXPECT_EQ(book.Encode("A1", 0x60), "64 00 00 00 C0");
    EXPECT_EQ(book.Encode("A1", 0x40), "44 00 00 00 C0");
}

// Text of the encoder's cases, through the decoder, reads as it was written; the exceptions
// say why they differ.
TEST(BIFFEncoder, TextRoundTrips) {
    const struct {
        const char* text;
        const char* back;
    } cases[] = {
        {"A1+1", "A1+1"}, {"$A$1", "$A$1"}, {"A1:B2", "A1:B2"}, {"SUM(A1:B2)", "SUM(A1:B2)"},
        {"NOW()+1", "NOW()+1"}, {"5%+1", "5%+1"}, {"-(1)", "-(1)"}, {"1 = 2", "1 = 2"},
        {"65535", "65535"}, {"65536", "65536"}, {"1.5", "1.5"}, {"Sheet1!A1", "Sheet1!A1"},
        {"SUM(1", "SUM(1)"},  // a closing parenthesis missing at the end is supplied
        {"(1+2)*3", "(1+2)*3"}, {"-2^2", "-2^2"}, {"1=2", "1=2"}, {"\"a\"\"b\"&\"\"", "\"a\"\"b\"&\"\""},
        {"#N/A+#DIV/0!", "#N/A+#DIV/0!"}, {"IF(A1>1,\"x\",)", "IF(A1>1,\"x\",)"}, {"TRUE+FALSE", "TRUE+FALSE"},
        {"'My Sheet'!$B$2", "'My Sheet'!$B$2"}, {"'Bob''s'!A1", "'Bob''s'!A1"}, {"Sheet1:Sheet2!A1", "Sheet1:Sheet2!A1"},
        {"SUM(Sheet1:Sheet2!A1:B2)", "SUM(Sheet1:Sheet2!A1:B2)"}, {"Rate*2", "Rate*2"},
        {"Sheet2!LocalN", "Sheet2!LocalN"}, {"[ext.xls]Sheet1!A1", "[ext.xls]Sheet1!A1"},
        {"'C:\\dir\\[ext.xls]Sheet1'!A1", "'C:\\dir\\[ext.xls]Sheet1'!A1"}, {"1.5E20", "1.5E20"},
        {"ERROR.TYPE(#N/A)", "ERROR.TYPE(#N/A)"}, {"MID(\"abc\",2,1)", "MID(\"abc\",2,1)"},
        {"SUM(1, 2)", "SUM(1, 2)"}, {"AVERAGE(A1:A5)/COUNT(A1:A5)", "AVERAGE(A1:A5)/COUNT(A1:A5)"},
    };
    TBook book;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(book.RoundTrip(c.text), c.back);
    }
}

TEST(BIFFEncoder, ErrorsNameTheFormulaAndTheProblem) {
    const std::string string255 = "\"" + std::string(255, 'x') + "\"";
    const std::string string256 = "\"" + std::string(256, 'x') + "\"";
    const struct {
        std::string text;
        size_t buffer;
        std::string result;
    } cases[] = {
        {string255, 1024, "17 FF 01"},  // accepted: the hex starts with the header
        {string256, 512, "error: Error in formula " + string256 + "\rStrings can have max 255 characthers"},
        {"{1,2}", 512, "error: Error in formula"},
        {"=1", 512, "error: Error in formula =1\rInvalid constant ="},
        {"A1", 3, "error: Formula buffer overflow."},
        {"   ", 512, "error: Error in formula    \rEmpty formula"},
        {"Nope+1", 512, "error: Error in formula Nope+1\rUnknown name Nope"},
        {"FOO(1)", 512, "error: Error in formula FOO(1)\rInvalid function name FOO"},
        {"ABS(1,2)", 512, "error: Error in formula ABS(1,2)\rWrong number of arguments for function ABS"},
        {"GOTO(A1)", 512, "error: Error in formula GOTO(A1)\rInvalid function name GOTO"},
        {"(1+2", 512, "error: Error in formula (1+2\rMissmatching parantheses"},
        {"SUM(1,", 512, "error: Error in formula SUM(1,\rClosing paranthese missing in function"},
        {"\"abc", 512, "error: Error in formula \"abc\rMissing quote characther in string \"abc"},
        {"1.2.3", 512, "error: Error in formula 1.2.3\rIllegal number"},
        {"$1", 512, "error: Error in formula $1\rInvalid name $1"},
        {".5", 512, "error: Illegal use of decimal separator"},
    };
    TBook book;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string r = book.Encode(c.text, 0, c.buffer);
        EXPECT_EQ(r.substr(0, c.result.size()), c.result);
    }
}

// With an error event the encoder reports each error and goes on.
TEST(BIFFEncoder, ErrorEventCollectsInsteadOfRaising) {
    TEncodeFormula encoder(TFormatSettings::UsEnglish());
    std::vector<int> codes;
    encoder.OnError = [&](TEncodeFormula&, int code, const std::string&) { codes.push_back(code); };
    encoder.OnNameIndex = [](const std::string&, const std::string&, int& index) { index = -1; };
    uint8_t buffer[64];
    EXPECT_EQ(encoder.Encode("Nope+1", 0, 1, sizeof buffer, buffer), 4);  // 1 and "+" are written
    EXPECT_EQ(codes, std::vector<int>{7});
    EXPECT_EQ(encoder.Encode("", 0, 1, sizeof buffer, buffer), 0);
    EXPECT_EQ(codes, (std::vector<int>{7, 18}));
}
