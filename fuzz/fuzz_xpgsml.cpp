// fuzz_xpgsml.cpp — one SpreadsheetML part through the generated element classes, with every
// streaming event set, as the workbook reader uses them; the same bytes as an external-link
// part and as the application properties.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "UException.h"
#include "UXPGDocDocPropsApp.h"
#include "UXPGDocXLSX.h"
#include "UXPGDocXLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXPGDocXLSX doc;
    size_t seen = 0;
    doc.OnWarning = [&](const std::string& m) { seen += m.size(); };
    doc.OnCol = [&](TCT_Col& c) { seen += size_t(c.min); };
    TCT_Worksheet& ws = *doc.GetWorksheet();
    ws.sheetData->OnRow = [&](TCT_Row& r) { seen += size_t(r.spans.GetCount()); };
    ws.sheetData->row->OnCell = [&](TCT_Cell& c) { seen += c.v.size() + c.is->r.Count() + c.f->Text.size(); };
    ws.mergeCells->OnMergeCell = [&](TCT_MergeCell& m) { seen += m.ref.size(); };
    ws.hyperlinks->OnHyperlink = [&](TCT_Hyperlink& h) { seen += h.r_id.size(); };
    doc.GetSst()->OnStringItem = [&](TCT_Rst& s) { seen += s.t.size() + size_t(s.r.Count()); };
    doc.GetWorkbook()->definedNames->OnDefinedName = [&](TCT_DefinedName& n) { seen += n.Text.size(); };
    doc.GetComments()->commentList->OnComment = [&](TCT_Comment& c) { seen += c.ref.size(); };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        doc.LoadFromBytes(bytes);
    } catch (const Exception&) {
    }
    xlink::TXPGDocXLink link;
    docprops::TXPGDocDocPropsApp app;
    try {
        link.LoadFromBytes(bytes);
        seen += size_t(link.GetExternalLink()->externalBook->sheetDataSet->sheetData.Count());
    } catch (const Exception&) {
    }
    try {
        app.LoadFromBytes(bytes);
        seen += app.GetProperties()->Application.size();
    } catch (const Exception&) {
    }
    return seen == size_t(-1);
}
