// Plain cells of a worksheet and plain items of a shared-string part are read straight from
// the text, past the element classes: every form of element, plain or not, must leave the
// objects, the events and the reports exactly as the classes do, also where the reader's
// buffer ends inside an element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UStreams.h"
#include "UXPGDocXLSX.h"

namespace {

// Cell elements of every form a file may hold, one per entry (its column letter is filled in).
const std::vector<std::string> kCellForms = {
    "<c r=\"A@\" s=\"1\" t=\"s\"><v>0</v></c>",
    "<c r=\"A@\"><v>1.5</v></c>",
    "<c r=\"A@\" t=\"b\"><v>1</v></c>",
    "<c r=\"A@\" s=\"2\"/>",
    "<c r='A@' t='str'><v>x y</v></c>",
    "<c  r = \"A@\"   s=\"3\" ><v> 7 </v>  </c>",
    "<c r=\"A@\" t=\"e\"><v>#N/A</v></c>",
    "<c r=\"A@\" t=\"X\"><v>1</v></c>",
    "<c r=\"A@\" t=\"inlineStr\"><is><t>in</t></is></c>",
    "<c r=\"A@\"><f>1+1</f><v>2</v></c>",
    "<c r=\"A@\"><f t=\"shared\" ref=\"A1:A9\" si=\"0\">B1</f><v>2</v></c>",
    "<c r=\"A@\" cm=\"1\"><v>3</v></c>",
    "<c r=\"A@\" x14ac:dyDescent=\"1\"><v>3</v></c>",
    "<c r=\"A@\" foo=\"1\"><v>3</v></c>",
    "<c r=\"A@\"><v>a &amp; b</v></c>",
    "<c r=\"A@\" t=\"str\"><v>\xC3\xA9t\xC3\xA9</v></c>",
    "<c r=\"A@\"><v/></c>",
    "<c r=\"A@\"><v></v></c>",
    "<c r=\"A@\"><v>1</v><v>2</v></c>",
    "<c r=\"A@\" s=\"1\" s=\"2\"><v>1</v></c>",
    "<c r=\"A@\">junk<v>1</v></c>",
    "<c r=\"A@\"><v a=\"1\">1</v></c>",
    "<cx r=\"A@\"><v>1</v></cx>",
    "<c r=\"A@\"><vm>1</vm></c>",
    "<c r=\"A@\"><!-- note --><v>1</v></c>",
    "<c r=\"A@\"><v><![CDATA[5]]></v></c>",
    "<c r=\"A@\" s=\" 12\"><v>1</v></c>",
    "<c r=\"A@\" t=\"S\"><v>0</v></c>",
    "<c r=\"A@\"></c>",
    "<c r=\"A@\" >\r\n<v>4</v>\n</c >",
    "<c\nr=\"A@\"\tt=\"n\"><v>1e3</v></c>",
    "<c r=\"\"><v>8</v></c>",
    "<c><v>9</v></c>",
    "<c r=\"A@\" s=\"1\"/ >",
    "<c r=\"A@\" s=\"1\" / >",
    "<c r=\"A@\" s><v>1</v></c>",
    "<c r=A@><v>1</v></c>",
    "<c r=\"A@\"><v>1</v></d>",
};

// Reads `xml` into `doc` with the shortcuts as set, and adds to `seen` how the read ended.
void Load(TXPGDocXLSX& doc, const std::string& xml, std::vector<std::string>& seen) {
    TMemoryStream stream{xml};
    try {
        doc.LoadFromStream(stream);
    } catch (const std::exception& e) {
        seen.push_back(std::string("failed ") + e.what());
    }
    seen.push_back(doc.Complete() ? "complete" : "cut short");
}

// Shared-string items of every form, one per entry.
const std::vector<std::string> kStringForms = {
    "<si><t>plain</t></si>",
    "<si><t xml:space=\"preserve\"> padded </t></si>",
    "<si><t xml:space='preserve'>quoted</t></si>",
    "<si> <t>blanks around</t>\n</si>",
    "<si><t/></si>",
    "<si><t></t></si>",
    "<si><t>caf\xC3\xA9</t></si>",
    "<si><t>bad \xC3 byte</t></si>",
    "<si><t>a &amp; b</t></si>",
    "<si><t><![CDATA[x<y]]></t></si>",
    "<si><t lang=\"en\">other attribute</t></si>",
    "<si><t xmlns=\"urn:other\">foreign</t></si>",
    "<si><r><t>run</t></r><r><rPr><b/></rPr><t>bold</t></r></si>",
    "<si><t>base</t><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si>",
    "<si count=\"1\"><t>attribute on the item</t></si>",
    "<si><t>one</t><t>two</t></si>",
    "<si><tx>near name</tx></si>",
    "<si><t>unclosed</si>",
    "<si><t>end </t ></si >",
};

// Every item event and report of a shared-string part read with the shortcuts on or off.
std::vector<std::string> ReadStrings(const std::string& xml, bool shortcut) {
    TXPGDocXLSX doc;
    doc.SetPlainElementShortcuts(shortcut);
    std::vector<std::string> seen;
    doc.OnWarning = [&](const std::string& m) { seen.push_back("warning " + m); };
    doc.GetSst()->OnStringItem = [&](TCT_Rst& item) {
        std::string runs;
        for (const auto& r : item.r) runs += "[" + r->t + "]";
        seen.push_back("item t=" + item.t + " runs=" + runs + " ph=" + std::to_string(item.rPh.Count()) +
                       " set=" + std::to_string(item.FAssigned));
        item.Clear();
    };
    Load(doc, xml, seen);
    return seen;
}

std::string Sst(const std::string& items, const char* ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"") + ns + "\">" + items + "</sst>";
}

// Every cell and row event and every report of a worksheet read with the shortcut on or off.
std::vector<std::string> ReadCells(const std::string& xml, bool shortcut) {
    TXPGDocXLSX doc;
    doc.SetPlainElementShortcuts(shortcut);
    std::vector<std::string> seen;
    doc.OnWarning = [&](const std::string& m) { seen.push_back("warning " + m); };
    TCT_SheetData& data = *doc.GetWorksheet()->sheetData;
    data.row->OnCell = [&](TCT_Cell& c) {
        const TCT_CellFormula& f = *c.f;
        seen.push_back("cell r=" + c.r + " s=" + std::to_string(c.s) + " t=" + std::to_string(c.t) +
                       " cm=" + std::to_string(c.cm) + " v=" + c.v + " f=" + std::to_string(f.FAssigned) + ":" +
                       f.Text + ":" + std::to_string(f.t) + ":" + f.ref + ":" + std::to_string(f.si) +
                       " is=" + std::to_string(c.is->FAssigned) + ":" + c.is->t + " set=" + std::to_string(c.FAssigned));
    };
    data.OnRow = [&](TCT_Row& r) { seen.push_back("row " + std::to_string(r.r)); };
    Load(doc, xml, seen);
    return seen;
}

std::string Sheet(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" mc:Ignorable=\"x14ac\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

std::string Form(size_t i, int row) {
    std::string c = kCellForms[i % kCellForms.size()];
    const size_t at = c.find('@');
    if (at != std::string::npos) c.replace(at, 1, std::to_string(row));
    return c;
}

}  // namespace

TEST(XPGPlainElements, EveryFormOfCellReadsAsTheElementClassesReadIt) {
    for (size_t i = 0; i < kCellForms.size(); ++i) {
        const std::string xml = Sheet("<row r=\"1\">" + Form(i, 1) + "<c r=\"B1\"><v>2</v></c></row>");
        SCOPED_TRACE(kCellForms[i]);
        EXPECT_EQ(ReadCells(xml, true), ReadCells(xml, false));
    }
}

TEST(XPGPlainElements, CellsAcrossTheReadersBufferEndsReadAsTheElementClassesReadThem) {
    // Rows of every form, and of lengths that move the buffer's 64 KB ends through every
    // part of a cell element.
    std::string rows;
    for (int r = 1; r <= 6000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int k = 0; k < 1 + r % 3; ++k) rows += Form(size_t(r * 7 + k), r);
        rows += std::string(size_t(r % 5), ' ') + "</row>";
    }
    const std::string xml = Sheet(rows);
    ASSERT_GT(xml.size(), size_t(4) << 16);
    EXPECT_EQ(ReadCells(xml, true), ReadCells(xml, false));
}

TEST(XPGPlainElements, ACellCutShortEndsThePartAsTheElementClassesEndIt) {
    const std::string xml = Sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>12</v></c><c r=\"B1\"><v>3");
    for (size_t n = xml.size() - 40; n <= xml.size(); ++n) {
        const std::string cut = xml.substr(0, n);
        SCOPED_TRACE(n);
        EXPECT_EQ(ReadCells(cut, true), ReadCells(cut, false));
    }
}

TEST(XPGPlainElements, EveryFormOfSharedStringReadsAsTheElementClassesReadIt) {
    for (const std::string& form : kStringForms) {
        SCOPED_TRACE(form);
        const std::string xml = Sst(form + "<si><t>after</t></si>");
        EXPECT_EQ(ReadStrings(xml, true), ReadStrings(xml, false));
    }
    // Unprefixed names of another namespace are not the table's.
    const std::string foreign = Sst("<si><t>x</t></si>", "urn:other");
    EXPECT_EQ(ReadStrings(foreign, true), ReadStrings(foreign, false));
}

TEST(XPGPlainElements, SharedStringsAcrossTheReadersBufferEndsReadAsTheElementClassesReadThem) {
    std::string items;
    for (size_t i = 0; i < 9000; ++i) items += kStringForms[(i * 7) % kStringForms.size()] + std::string(i % 4, ' ');
    const std::string xml = Sst(items);
    ASSERT_GT(xml.size(), size_t(4) << 16);
    EXPECT_EQ(ReadStrings(xml, true), ReadStrings(xml, false));
}
