// Fuzz target of the .xlsx reader: loads a workbook through the workbook component (package,
// styles, shared strings, workbook part, external links, sheets with their tables, comments and
// other parts) and reads every stored cell back through the getters; then loads it again in
// direct-read mode, where the cells go to the read-cell event. An input that is a zip archive
// is loaded as it is (the corpus packages). Any other
// input holds the parts of a one-sheet package, separated by NUL bytes: the worksheet, then
// optionally the shared strings and the styles. The harness packs them with a fixed workbook
// part and relationships, so mutations reach the XML readers and the cells instead of failing
// at a damaged deflate stream, and each input costs only a small package.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UCorvasse5.h"
#include "UException.h"
#include "UStreams.h"
#include "UXLSZipArchive.h"
#include "UXc12DataWorksheet.h"

namespace {

const char* const kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kOfficeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Relationship(const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kOfficeRelationships + "/" + type +
           "\" Target=\"" + target + "\"/>";
}

void AddPart(TXLSZipArchive& zip, const std::string& name, std::string text) {
    TMemoryStream part(std::move(text));
    zip.AddFile(name, part);
}

// The package of one sheet whose worksheet, shared-strings and styles parts are `parts`
// (missing ones are left out of the package).
std::string OneSheetPackage(const std::vector<std::string_view>& parts) {
    TMemoryStream out;
    TXLSZipArchive zip;
    zip.OpenWrite(out);
    AddPart(zip, "[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    AddPart(zip, "_rels/.rels",
            std::string("<Relationships xmlns=\"") + kRelationships + "\">" +
                Relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>");
    AddPart(zip, "xl/workbook.xml",
            std::string("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"") +
                kOfficeRelationships + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                "</workbook>");
    std::string rels = Relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    if (parts.size() > 1) rels += Relationship("rId2", "sharedStrings", "sharedStrings.xml");
    if (parts.size() > 2) rels += Relationship("rId3", "styles", "styles.xml");
    AddPart(zip, "xl/_rels/workbook.xml.rels", std::string("<Relationships xmlns=\"") + kRelationships + "\">" + rels +
                                                   "</Relationships>");
    const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"};
    for (size_t i = 0; i < parts.size() && i < std::size(names); ++i) AddPart(zip, names[i], std::string(parts[i]));
    zip.Close();
    return std::move(out.Bytes());
}

std::vector<std::string_view> SplitAtNul(std::string_view bytes) {
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        const size_t end = bytes.find('\0', at);
        parts.push_back(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string package =
        bytes.substr(0, 4) == "PK\x03\x04" ? std::string(bytes) : OneSheetPackage(SplitAtNul(bytes));
    try {
        TMemoryStream s(package);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        book.LoadFromStream(s, true);
        for (int i = 0; i < book.GetCount(); ++i) {
            TXLSCellMMU& c = book[i]->Data()->Cells();
            c.BeginIterate(0);
            if (c.IterRow() < 0) continue;
            std::vector<std::pair<int, int>> at;
            do {
                while (c.IterateNextCell() && at.size() < 100000) at.emplace_back(c.IterCol(), c.IterRow());
            } while (c.IterateNextRow());
            for (const auto& [col, row] : at) {
                book[i]->GetAsString(col, row);
                book[i]->GetAsFmtString(col, row);
            }
        }
    } catch (const Exception&) {
    }
    try {
        TMemoryStream s(package);
        TCorvasse5 book(TFormatSettings::UsEnglish());
        size_t seen = 0;
        book.SetDirectRead(true);
        book.Manager()->OnReadCell = [&](TXLSEventCell& c) { seen += c.AsString().size() + c.Formula().size(); };
        book.LoadFromStream(s, true);
        if (seen == size_t(-1)) return 1;
    } catch (const Exception&) {
    }
    return 0;
}
