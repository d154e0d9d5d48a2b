// Hyperlink addresses: what each kind of address becomes and which kind it is, as the sheet
// API's hyperlink sees them when an address is set.
#include <gtest/gtest.h>

#include <memory>

#include "UXLSClassFactory.h"
#include "UXLSFormulaServices.h"
#include "UXLSHyperlinkAddress.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"

namespace {

// Formula services that compile two texts: a cell of another sheet and a name.
class TPlaces : public TXLSFormulaServices {
public:
    bool EncodeFormula(const std::string& text, int, std::vector<uint8_t>& ptgs) override {
        if (text == "'Sheet2'!B5" || text == "Totals") ptgs = {1};
        return !ptgs.empty();
    }
    std::string DecodeFormula(const uint8_t*, int, int) override { return ""; }
    TXLSNameRefKind GetFormulaRefArea(const uint8_t*, int, TXLSNameRef&) override { return xnrkFormula; }
};

}  // namespace

TEST(HyperlinkAddress, KindsAndEncodings) {
    const struct {
        const char* address;
        TXLSHyperlinkType type;
        const char* stored;
    } cases[] = {
        {"https://example.com/a b/x.htm", xhltURL, "https://example.com/a%20b/x.htm"},
        // the base of a query stays; only values after "=" are encoded
        {"http://h/a b?q=x y&flag&k=a=b c", xhltURL, "http://h/a b?q=x%20y&flag&k=a=b%20c"},
        {"www.example.com/p q", xhltURL, "www.example.com/p%20q"},
        {"WWW.Example.com", xhltURL, "WWW.Example.com"},
        {"ftp://host/%41%zz%4", xhltURL, "ftp://host/%41%25zz%4"},  // escapes stay, a lone % does not
        {"mailto:ann@example.com?subject=a b", xhltURL, "mailto:ann@example.com?subject=a b"},
        {"C:\\My Files\\book #1.xlsx", xhltFile, "file:///C:\\My%20Files\\book%20%231.xlsx"},
        {"\\\\server\\share\\a b.doc", xhltUNC, "file:///\\\\server\\share\\a%20b.doc"},
        {"file:///tmp/a b", xhltURL, "file:///tmp/a%20b"},  // a scheme: the web kind
        {"'Sheet2'!B5", xhltWorkbook, "'Sheet2'!B5"},
        {"Totals", xhltWorkbook, "Totals"},
        {"report v2.pdf", xhltFile, "report%20v2.pdf"},  // no scheme, no place: a relative file
        {"naïve {1}~", xhltFile, "naïve%20%7B1%7D%7E"},   // non-ASCII characters are kept
        {"", xhltNone, ""},
    };
    TPlaces places;
    auto compiles = [&](const std::string& t) {
        std::vector<uint8_t> p;
        return places.EncodeFormula(t, -1, p);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const TXLSHyperlinkAddress a = ClassifyHyperlinkAddress(c.address, compiles);
        EXPECT_EQ(a.Type, c.type);
        EXPECT_EQ(a.Address, c.stored);
    }
    EXPECT_TRUE(HyperlinkHasScheme("://x"));
    EXPECT_FALSE(HyperlinkHasScheme("https"));
    EXPECT_FALSE(HyperlinkHasScheme("a1://x"));
}

// The hyperlink a worksheet makes classifies every address it is given; without a formula
// compiler nothing is a place in the workbook, and compiling stays silent either way.
TEST(HyperlinkAddress, SheetHyperlinksClassifyTheirAddresses) {
    TXLSErrorManager errors;
    TXLSClassFactoryImpl factory;
    TXc12Manager manager(&factory, &errors, TFormatSettings::UsEnglish());
    factory.SetManager(&manager);
    manager.CreateMembers();
    TXc12DataWorksheet& ws = *manager.Worksheets().Add(-1);
    TXc12Hyperlink* plain = ws.Hyperlinks().Add();
    plain->SetAddress("'Sheet2'!B5");
    EXPECT_EQ(plain->HyperlinkType, xhltFile);

    TPlaces places;
    manager.SetFormulaServices(&places);
    errors.SetErrorsOff(false);
    auto* link = dynamic_cast<TXLSHyperlink*>(ws.Hyperlinks().Add());
    ASSERT_NE(link, nullptr);
    link->SetAddress("'Sheet2'!B5");
    EXPECT_EQ(link->HyperlinkType, xhltWorkbook);
    EXPECT_EQ(link->HyperlinkType2, xhltWorkbook);
    EXPECT_EQ(link->Address, "'Sheet2'!B5");
    link->SetAddress("www.a.b/c d");
    EXPECT_EQ(link->HyperlinkType, xhltURL);
    EXPECT_EQ(link->Address, "www.a.b/c%20d");
    EXPECT_FALSE(errors.ErrorsOff());
}
