// UXLSReadDrawing.cpp — a sheet's drawing part and its images.
#include "UXLSReadDrawing.h"

#include <functional>
#include <memory>
#include <vector>

#include "UException.h"
#include "UFormat.h"
#include "UOPCContainer.h"
#include "UStreams.h"
#include "UXPGDocXLSXChart.h"
#include "UXPGDocXLSXDrawing.h"
#include "UXc12Graphics.h"
#include "UXpgSimpleDOM.h"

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

// The style and colour-style parts of a chart part, as plain trees. One that cannot be read is
// reported and left out: the chart itself does not depend on it.
void ReadChartStyles(TOPC_XLSX& opc, TOPCItem& item, chart::TXPGDocXLSXChart& doc, const std::string& rId,
                     const TDrawingReports& reports) {
    for (int i = 0; i < item.GetCount(); ++i) {
        const TOPCItem& rel = item.Childs(i);
        const bool style = rel.Type() == OPCRelType::ChartStyle;
        if (!style && rel.Type() != OPCRelType::ChartColorStyle)
            continue;
        try {
            auto dom = std::make_unique<TXpgSimpleDOM>();
            if (style) {
                dom->LoadFromStream(*opc.OpenChartStyle(item, rel.GetRId()));
                doc.SetStyleDOM(std::move(dom));
            } else {
                dom->LoadFromStream(*opc.OpenChartColorStyle(item, rel.GetRId()));
                doc.SetColorStyleDOM(std::move(dom));
            }
        } catch (const Exception& e) {
            if (reports.OnPart)
                reports.OnPart(Format("Chart %s: %s", rId.c_str(), e.what()));
        }
    }
}

// The chart part related to the current drawing part under `rId`, with its style and
// colour-style parts. Raises when the chart part is missing, is not XML or ends early.
std::unique_ptr<chart::TXPGDocXLSXChart> ReadChart(TOPC_XLSX& opc, const std::string& rId,
                                                   const TDrawingReports& reports) {
    auto doc = std::make_unique<chart::TXPGDocXLSXChart>();
    TOPCItem& item = *opc.GetChartItem(rId);
    ReadChartStyles(opc, item, *doc, rId, reports);
    item.SetOpen(false);
    std::unique_ptr<TStream> s = opc.OpenChart(rId);
    doc->OnWarning = reports.OnElement;
    doc->LoadFromStream(*s);
    doc->OnWarning = nullptr;
    if (!doc->Complete())
        throw EFormatError("The chart part ends inside an element");
    return doc;
}

// Every graphic frame of `objects` and of the groups among them.
void ForEachFrame(const dml::TEG_ObjectChoices& objects,
                  const std::function<void(dml::TCT_GraphicalObjectFrame&)>& visit);

void ForEachFrameOfGroup(const dml::TCT_GroupShape& group,
                         const std::function<void(dml::TCT_GraphicalObjectFrame&)>& visit) {
    for (const auto& f : group.graphicFrame)
        visit(*f);
    for (const auto& g : group.grpSp)
        ForEachFrameOfGroup(*g, visit);
}

void ForEachFrame(const dml::TEG_ObjectChoices& objects,
                  const std::function<void(dml::TCT_GraphicalObjectFrame&)>& visit) {
    if (objects.graphicFrame)
        visit(*objects.graphicFrame);
    if (objects.grpSp)
        ForEachFrameOfGroup(*objects.grpSp, visit);
}

// Reads the chart of every graphic frame that names one. A chart that cannot be read is
// reported and its frame keeps only the reference.
void ReadCharts(TOPC_XLSX& opc, dml::TXPGDocXLSXDrawing& doc, const TDrawingReports& reports) {
    auto visit = [&](dml::TCT_GraphicalObjectFrame& frame) {
        dml::TCT_GraphicalObjectData* data = frame.graphic ? frame.graphic->graphicData.get() : nullptr;
        if (!data || !data->chart || data->chart->r_id.empty())
            return;
        const std::string& id = data->chart->r_id;
        try {
            data->Chart = &doc.AddChart(ReadChart(opc, id, reports));
        } catch (const Exception& e) {
            if (reports.OnPart)
                reports.OnPart(Format("Chart %s: %s", id.c_str(), e.what()));
        }
    };
    const dml::TEG_Anchor& a = *doc.GetWsDr()->Anchor;
    for (const auto& t : a.twoCellAnchor)
        ForEachFrame(*t->ObjectChoices, visit);
    for (const auto& t : a.oneCellAnchor)
        ForEachFrame(*t->ObjectChoices, visit);
    for (const auto& t : a.absoluteAnchor)
        ForEachFrame(*t->ObjectChoices, visit);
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
    ReadCharts(opc, *doc, reports);
}
