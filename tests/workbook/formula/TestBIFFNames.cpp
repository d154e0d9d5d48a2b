// External references and defined names of .xls workbooks: the records they are read from,
// the texts formulas show for them, the lookups of the encoder, and the classification of a
// name that is one 3-D reference.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Str16(const std::string& s) {  // 16-bit count, option 0, 8-bit characters
    Bytes b = {uint8_t(s.size()), uint8_t(s.size() >> 8), 0};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ExternSheet(std::initializer_list<std::array<uint16_t, 3>> entries) {
    Bytes b = {uint8_t(entries.size()), 0};
    for (const auto& e : entries)
        for (uint16_t v : e) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    return b;
}

Bytes ExternName(uint16_t options, const std::string& name, const Bytes& definition = {}) {
    Bytes b = {uint8_t(options), uint8_t(options >> 8), 0, 0, 0, 0, uint8_t(name.size()), 0};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(uint8_t(definition.size()));
    b.push_back(0);
    b.insert(b.end(), definition.begin(), definition.end());
    return b;
}

// A workbook Data, My Sheet, Sheet3 that refers to C:\dir\ext.xls (sheets Sheet1, Other Sheet,
// an external name) and to an add-in function.
struct TLinks {
    TFormulaHandler handler{TFormatSettings::UsEnglish()};
    TLinks() {
        handler.SetSheetNames({"Data", "My Sheet", "Sheet3"});
        TExternalNames& x = handler.ExternalNames();
        const Bytes self = {3, 0, 0x01, 0x04};
        x.AddSupBook(self.data(), self.size());
        const Bytes book = Cat({{2, 0}, Str16("\x01\x01" "Cdir\x03" "ext.xls"), Str16("Sheet1"), Str16("Other Sheet")});
        x.AddSupBook(book.data(), book.size());
        const Bytes name = ExternName(0, "ExtName", {0x1C, 0x17});
        x.AddExternName(name.data(), name.size());
        const Bytes addin = {1, 0, 0x01, 0x3A};
        x.AddSupBook(addin.data(), addin.size());
        const Bytes fn = ExternName(0, "ISODD");
        x.AddExternName(fn.data(), fn.size());
        const Bytes sheets = ExternSheet({{0, 0, 0}, {0, 1, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0xFFFE, 0xFFFE},
                                          {2, 0xFFFE, 0xFFFE}, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFE, 0xFFFE}});
        x.AddExternSheets(sheets.data(), sheets.size());
        handler.InternalNames().Add()->SetName("Rate");
        TInternalName* local = handler.InternalNames().Add();
        local->SetName("LocalN");
        local->SheetIndex = 2;
    }
};

}  // namespace

TEST(BIFFNames, RecordsOfTheLinkTable) {
    TExternalNames x;
    // A SUPBOOK of the own workbook has no name and no sheets, whatever its count says.
    const Bytes self = {5, 0, 0x01, 0x04};
    x.AddSupBook(self.data(), self.size());
    EXPECT_EQ(x.SupBooks()[0]->Kind, SUPBOOK_SELF);
    EXPECT_EQ(x.SupBooks()[0]->SheetCount, 5);
    EXPECT_TRUE(x.SupBooks()[0]->Sheets.empty());
    EXPECT_TRUE(x.SupBooks()[0]->FileName.empty());
    // EXTERNNAME options choose the kind of link.
    const Bytes book = Cat({{1, 0}, Str16("\x01" "book.xls"), Str16("S")});
    x.AddSupBook(book.data(), book.size());
    for (uint16_t options : {0x0000, 0x0001, 0x0002, 0x0010}) {
        const Bytes n = ExternName(options, "N", {0x1E, 1, 0});
        x.AddExternName(n.data(), n.size());
    }
    const auto& names = x.SupBooks()[1]->Names;
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0]->GetKind(), 0);
    EXPECT_EQ(names[1]->GetKind(), 0);
    EXPECT_EQ(names[2]->GetKind(), 1);
    EXPECT_EQ(names[3]->GetKind(), 2);
    EXPECT_EQ(dynamic_cast<TExtNameName&>(*names[0]).Definition, (Bytes{0x1E, 1, 0}));
    // Cached cells of a sheet of the last SUPBOOK.
    const Bytes crn = {1, 0, 4, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    x.AddCRN(0, crn.data(), crn.size());
    const TDrvNValue& v = x.SupBooks()[1]->Sheets[0].Values.at(0);
    EXPECT_EQ(v.LastCol, 1);
    EXPECT_EQ(v.FirstCol, 0);
    EXPECT_EQ(v.Row, 4);
    EXPECT_EQ(v.Values.size(), 9u);
    try {
        x.AddCRN(1, crn.data(), crn.size());
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_STREQ(e.what(), "Invalid SUPBOOK Sheet Index");
    }
    TExternalNames empty;
    try {
        empty.AddCRN(0, crn.data(), crn.size());
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_STREQ(e.what(), "No SUPBOOK for CRN");
    }
    // An EXTERNSHEET list is read entry by entry.
    const Bytes sheets = ExternSheet({{0, 1, 1}, {1, 0, 0}});
    x.AddExternSheets(sheets.data(), sheets.size());
    ASSERT_EQ(x.ExtSheets().size(), 2u);
    EXPECT_EQ(x.ExtSheets()[1].SupBook, 1);
}

TEST(BIFFNames, RecordsThatLieAboutTheirLengthRaise) {
    TExternalNames x;
    const Bytes shortBook = {0xFF, 0xFF, 5, 0, 0, 'a'};  // 65535 sheets promised, none there
    EXPECT_THROW(x.AddSupBook(shortBook.data(), shortBook.size()), EXLSError);
    const Bytes sheets = {10, 0, 0, 0};
    EXPECT_THROW(x.AddExternSheets(sheets.data(), sheets.size()), EXLSError);
    const Bytes name = ExternName(0, "N");
    EXPECT_THROW(x.AddExternName(name.data(), name.size()), EXLSError);  // no SUPBOOK yet
    const Bytes self = {1, 0, 0x01, 0x04};
    x.AddSupBook(self.data(), self.size());
    const Bytes cut = {0, 0, 0, 0, 0, 0, 50, 0, 'a'};
    EXPECT_THROW(x.AddExternName(cut.data(), cut.size()), EXLSError);
    EXPECT_EQ(x.GetAsString(7, -1), "#REF!");  // an index outside the list
}

TEST(BIFFNames, FindOrAddSelfSheetAndSheetInserted) {
    TExternalNames x;
    EXPECT_EQ(x.FindOrAddSelfSheet(2, 5), 0);
    ASSERT_EQ(x.SupBooks().size(), 1u);
    EXPECT_EQ(x.SupBooks()[0]->Kind, SUPBOOK_SELF);
    EXPECT_EQ(x.SupBooks()[0]->SheetCount, 5);
    EXPECT_EQ(x.FindOrAddSelfSheet(2, 5), 0);
    EXPECT_EQ(x.FindOrAddSelfSheet(3, 5), 1);
    EXPECT_EQ(x.ExtSheets()[1].FirstSheet, 3);
    EXPECT_EQ(x.ExtSheets()[1].LastSheet, 3);

    TExternalNames y;
    const Bytes self = {5, 0, 0x01, 0x04};
    y.AddSupBook(self.data(), self.size());
    const Bytes sheets = ExternSheet({{0, 2, 4}, {0, 0xFFFE, 0xFFFE}, {0, 0, 3}});
    y.AddExternSheets(sheets.data(), sheets.size());
    y.SheetInserted(1);
    EXPECT_EQ(y.ExtSheets()[0].FirstSheet, 3);
    EXPECT_EQ(y.ExtSheets()[0].LastSheet, 5);
    EXPECT_EQ(y.ExtSheets()[1].FirstSheet, 0xFFFE);
    EXPECT_EQ(y.ExtSheets()[2].FirstSheet, 0);
    EXPECT_EQ(y.ExtSheets()[2].LastSheet, 3);
}

TEST(BIFFNames, PathsOfExternalBooks) {
    const struct {
        std::string encoded;
        bool sheets;
        const char* file;
        const char* display;
    } cases[] = {
        {"\x01" "ext.xls", true, "ext.xls", "[ext.xls]"},
        {"\x01\x01" "Cdir\x03" "ext.xls", true, "C:\\dir\\ext.xls", "C:\\dir\\[ext.xls]"},
        {"\x01\x01@server\x03share\x03" "ext.xls", true, "\\\\server\\share\\ext.xls", "\\\\server\\share\\[ext.xls]"},
        {"\x01\x02" "dir\x03" "ext.xls", true, "\\dir\\ext.xls", "\\dir\\[ext.xls]"},
        {"\x01\x04" "ext.xls", true, "..\\ext.xls", "..\\[ext.xls]"},
        {"\x01\x05\x13http://example.com/" "ext.xls", true, "http://example.com/ext.xls", "http://example.com/[ext.xls]"},
        {"excel\x03topic", false, "excel\\topic", "excel|topic!"},  // a DDE link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        TSupBook b;
        b.FileName = std::string(1, '\0') + c.encoded;
        if (c.sheets) b.Sheets.resize(1);
        EXPECT_EQ(b.GetFileName(), c.file);
        EXPECT_EQ(b.GetDisplayName(), c.display);
    }
}

TEST(BIFFNames, TextsOfReferencesAndNames) {
    TLinks l;
    const auto text = [&](TBIFFNameKind kind, int index, int v1, int v2, int name) {
        return l.handler.GetNameText(kind, index, v1, v2, name);
    };
    EXPECT_EQ(text(bnkExternSheet, 0, -1, 0, -1), "Data!");
    EXPECT_EQ(text(bnkExternSheet, 1, -1, 0, -1), "'My Sheet'!");
    EXPECT_EQ(text(bnkExternSheet, 2, -1, 0, -1), "Data:Sheet3!");
    EXPECT_EQ(text(bnkExternSheet, 3, -1, 0, -1), "'C:\\dir\\[ext.xls]Sheet1'!");
    EXPECT_EQ(text(bnkExternSheet, 4, -1, 0, -1), "'C:\\dir\\[ext.xls]Sheet1:Other Sheet'!");
    EXPECT_EQ(text(bnkExternSheet, 5, -1, 0, 1), "'C:\\dir\\ext.xls'!ExtName");
    EXPECT_EQ(text(bnkExternSheet, 6, -1, 0, 1), "ISODD");
    EXPECT_EQ(text(bnkExternSheet, 7, -1, 0, -1), "#REF!");  // a deleted sheet
    EXPECT_EQ(text(bnkExternSheet, 8, -1, 0, 1), "Rate");  // a name of the own workbook
    EXPECT_EQ(text(bnkExternSheet, 1, -1, 0, 2), "'My Sheet'!LocalN");
    EXPECT_EQ(text(bnkExternSheet, 99, -1, 0, -1), "#REF!");
    EXPECT_EQ(text(bnkDefinedName, -1, 0, 0, 1), "Rate");
    EXPECT_EQ(text(bnkDefinedName, -1, 0, 0, 2), "'My Sheet'!LocalN");  // of another sheet
    EXPECT_EQ(text(bnkDefinedName, 1, 0, 0, 2), "LocalN");              // of the formula's own sheet
    EXPECT_EQ(text(bnkDefinedName, -1, 0, 0, 9), "#NAME?");
    EXPECT_EQ(text(bnkOwnSheets, 0, 1, 2, -1), "'My Sheet:Sheet3'!");
    EXPECT_EQ(text(bnkOwnSheets, 0, 0xFFFF, 0xFFFF, -1), "#REF!");
    EXPECT_EQ(text(bnkExtended, 2, 0, 0, -1), "Sheet3");
}

TEST(BIFFNames, DefinedNamesOfTheBiffSide) {
    TInternalNames names;
    TInternalName* print = names.Add();
    print->SetName("_xlnm.Print_Area");
    EXPECT_EQ(print->GetName(), "Print_Area");
    EXPECT_EQ(print->Options & 1, 1);
    EXPECT_THROW(names.Add()->SetName("_xlnm."), EXLSError);
    TInternalName* builtIn = names.Add();
    builtIn->NameBytes = std::string("\0\x06", 2);
    EXPECT_EQ(builtIn->BuiltInCode(), 6);
    EXPECT_EQ(builtIn->GetName(), "");
    TInternalName* other = names.Add();
    other->NameBytes = std::string("\0\x0D", 2);
    EXPECT_EQ(other->BuiltInCode(), 14);
    EXPECT_EQ(other->GetName(), "\r");
    other->Options = 1;
    EXPECT_EQ(other->DisplayName(), "_FilterDatabase");
    TInternalName* lower = names.Add();
    lower->SetName("print");
    EXPECT_EQ(names.Find("PRINT"), 4);
    // Once loaded, a name must be new and the list is kept in order.
    names.SetLoading(false);
    EXPECT_THROW(names.Add()->SetName("Print"), EXLSError);
    lower->SetMacro(true);
    EXPECT_EQ(lower->Options & 0x08, 0x08);
    int changes = 0;
    names.OnChange = [&](TInternalNames&, int index) { changes += index == -1; };
    names.Delete(0);
    EXPECT_EQ(changes, 1);
}

TEST(BIFFNames, EncoderLooksUpSheetsBooksAndNames) {
    TLinks l;
    int index = -1, xs = -1;
    l.handler.GetExternRef("", "", index, xs, true, "", "my sheet");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(xs, 1);
    index = xs = -1;
    l.handler.GetExternRef("", "", index, xs, true, "", "Nowhere");
    EXPECT_EQ(xs, -1);
    l.handler.GetExternRef("C:\\dir\\", "ext.xls", index, xs, true, "", "sheet1");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(xs, 3);
    // The book's first entry names Sheet1: Other Sheet gets an entry of its own.
    l.handler.GetExternRef("C:\\dir\\", "ext.xls", index, xs, true, "", "other sheet");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(xs, 9);
    EXPECT_EQ(l.handler.GetNameText(bnkExternSheet, xs, -1, 0, -1), "'C:\\dir\\[ext.xls]Other Sheet'!");
    // An external name takes the first entry of its book.
    l.handler.GetExternRef("C:\\dir\\", "ext.xls", index, xs, false, "extname", "");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(xs, 3);
    EXPECT_EQ(l.handler.GetNameText(bnkExternSheet, xs, -1, 0, index + 1), "'C:\\dir\\ext.xls'!ExtName");
    // An unknown book is added with its sheet.
    const size_t books = l.handler.ExternalNames().SupBooks().size();
    l.handler.GetExternRef("D:\\", "new.xls", index, xs, true, "", "S");
    EXPECT_EQ(l.handler.ExternalNames().SupBooks().size(), books + 1);
    EXPECT_EQ(l.handler.GetNameText(bnkExternSheet, xs, -1, 0, -1), "'D:\\[new.xls]S'!");
    EXPECT_EQ(l.handler.GetNameIndex("rate"), 0);
    EXPECT_EQ(l.handler.GetNameIndex("LocalN", "My Sheet"), 1);
    EXPECT_EQ(l.handler.GetNameIndex("LocalN", "Data"), -1);
    EXPECT_EQ(l.handler.GetNameIndex("Missing"), -1);
}

// A name that is one 3-D reference to a sheet of the own workbook is that sheet's cell or area,
// with the library's absolute marks.
TEST(BIFFNames, RefAreaOfBiffTokens) {
    TLinks l;
    TXLSFormulaRefArea area;
    const Bytes area3d = {0xFF, 0x3B, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0};  // 'My Sheet'!$A$1:$B$3
    EXPECT_EQ(GetFormulaRefArea(area3d.data(), area3d.size(), area, &l.handler), 2);
    EXPECT_EQ(area.SheetIndex, 1);
    EXPECT_EQ(area.Row1, int32_t(0x80000000u));
    EXPECT_EQ(area.Row2, int32_t(0x80000002u));
    EXPECT_EQ(area.Col1, 0x8000);
    EXPECT_EQ(area.Col2, 0x8001);
    const Bytes ref3d = {0xFF, 0x3A, 0, 0, 4, 0, 2, 0xC0};  // Data!C5, relative
    EXPECT_EQ(GetFormulaRefArea(ref3d.data(), ref3d.size(), area, &l.handler), 1);
    EXPECT_EQ(area.Row1, 4);
    EXPECT_EQ(area.Col1, 2);
    const Bytes external = {0xFF, 0x3A, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetFormulaRefArea(external.data(), external.size(), area, &l.handler), 3);
    const Bytes range = {0xFF, 0x3A, 2, 0, 0, 0, 0, 0};  // Data:Sheet3!$A$1 is no single sheet
    EXPECT_EQ(GetFormulaRefArea(range.data(), range.size(), area, &l.handler), 0);
    const Bytes formula = {0xFF, 0x3A, 0, 0, 0, 0, 0, 0, 0x1E, 1, 0, 0x03};  // Data!$A$1+1
    EXPECT_EQ(GetFormulaRefArea(formula.data(), formula.size(), area, &l.handler), 0);
    EXPECT_EQ(GetFormulaRefArea(ref3d.data(), ref3d.size(), area, nullptr), 0);
}

// EXTERNNAME records as the three kinds of external name write them.
TEST(BIFFNames, ExternalNamesWriteTheirRecords) {
    TExtNameName defined;
    defined.Options = 1;
    defined.Name = std::string("\0Ab", 3);
    defined.Definition = {0x1C, 0x17};
    std::vector<uint8_t> out;
    defined.WriteRecord(out);
    EXPECT_EQ(out, (Bytes{0x23, 0, 14, 0, 1, 0, 0, 0, 0, 0, 2, 0, 'A', 'b', 2, 0, 0x1C, 0x17}));
    TExtNameDDE dde;
    dde.Options = 2;
    dde.Name = std::string("\x01" "A\0", 3);
    out.clear();
    dde.WriteRecord(out);
    EXPECT_EQ(out, (Bytes{0x23, 0, 10, 0, 2, 0, 0, 0, 0, 0, 1, 1, 'A', 0}));
    TExtNameOLE ole;
    ole.Options = 0x10;
    ole.StorageId = 0x01020304;
    ole.Name = std::string("\0x", 2);
    out.clear();
    ole.WriteRecord(out);
    EXPECT_EQ(out, (Bytes{0x23, 0, 9, 0, 0x10, 0, 4, 3, 2, 1, 1, 0, 'x'}));
}
