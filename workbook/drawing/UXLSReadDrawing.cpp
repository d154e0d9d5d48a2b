// UXLSReadDrawing.cpp — a sheet's drawing part and its images.
#include "UXLSReadDrawing.h"

#include <memory>
#include <vector>

#include "UException.h"
#include "UFormat.h"
#include "UOPCContainer.h"
#include "UStreams.h"
#include "UXPGDocXLSXDrawing.h"
#include "UXc12Graphics.h"

namespace {

// The extension of a stored path, without its dot ("" when the file name has none).
std::string Extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// Every image the drawing part relates, stored before the part is parsed so that its blips
// find them. A linked (external) image has no bytes in the package.
void StoreImages(TOPC_XLSX& opc, TXc12GraphicManager& graphics, const TDrawingReports& reports) {
    std::vector<std::string> ids;
    opc.GetDrawingImageIds(ids);
    const std::string& sheetRId = opc.CurrentSheet()->GetRId();
    for (const std::string& id : ids) {
        const TOPCItem* item = opc.CurrentDrawing()->FindById(id);
        if (!item || item->IsExternal())
            continue;
        try {
            std::string path;
            std::unique_ptr<TStream> s = opc.OpenImage(id, &path);
            graphics.Images().AddPackageImage(*s, Extension(path), path, sheetRId, id);
        } catch (const Exception& e) {
            if (reports.OnPart)
                reports.OnPart(Format("Image %s: %s", id.c_str(), e.what()));
        }
    }
}

}  // namespace

void ReadSheetDrawing(TOPC_XLSX& opc, TXc12GraphicManager& graphics, TXc12Data* document, const std::string& rId,
                      const TDrawingReports& reports) {
    auto* doc = dynamic_cast<dml::TXPGDocXLSXDrawing*>(document);
    if (!doc) {
        if (!opc.CurrentSheet() || !opc.CurrentSheet()->FindById(rId))
            throw EFormatError("Can not find Drawing in OPC");
        return;
    }
    struct TCloser {
        TOPC_XLSX& opc;
        dml::TXPGDocXLSXDrawing& doc;
        ~TCloser() {
            opc.CloseDrawing();
            doc.OnWarning = nullptr;
        }
    } closer{opc, *doc};
    std::unique_ptr<TStream> s = opc.OpenDrawing(rId);
    graphics.SetPackage(&opc);
    StoreImages(opc, graphics, reports);
    doc->OnWarning = reports.OnElement;
    try {
        doc->LoadFromStream(*s);
        if (!doc->Complete())
            throw EFormatError("The drawing part ends inside an element");
    } catch (const Exception&) {
        doc->Clear();  // half a drawing is no description of the sheet's objects
        throw;
    }
}
