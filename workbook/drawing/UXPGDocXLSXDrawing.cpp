// UXPGDocXLSXDrawing.cpp — the sheet drawing document.
#include "UXPGDocXLSXDrawing.h"

#include "UOPCContainer.h"
#include "UStreams.h"
#include "UXPGDocXLSXChart.h"
#include "UXPGReader.h"
#include "UXc12Graphics.h"

namespace dml {

TXPGDocXLSXDrawing::TXPGDocXLSXDrawing(TXc12GraphicManager* graphics) : graphics_(graphics) {
    OnBlip = [this](TCT_Blip& blip) { FindPicture(blip); };
    Clear();
}

TXPGDocXLSXDrawing::~TXPGDocXLSXDrawing() = default;

void TXPGDocXLSXDrawing::Clear() {
    reader_.reset();
    root_ = std::make_unique<T__ROOT__>(this);
    reader_ = std::make_unique<TXPGReader>(*this, root_.get(), XPGDrawingNamespaces());
    charts_.clear();
}

chart::TXPGDocXLSXChart& TXPGDocXLSXDrawing::AddChart(std::unique_ptr<chart::TXPGDocXLSXChart> chart) {
    charts_.push_back(std::move(chart));
    return *charts_.back();
}

void TXPGDocXLSXDrawing::LoadFromStream(TStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

void TXPGDocXLSXDrawing::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

bool TXPGDocXLSXDrawing::Complete() const { return reader_->Depth() == 0; }

void TXPGDocXLSXDrawing::FindPicture(TCT_Blip& blip) const {
    if (!graphics_ || blip.r_embed.empty())
        return;
    const TOPC_XLSX* package = graphics_->Package();
    const TOPCItem* sheet = package ? package->CurrentSheet() : nullptr;
    if (!sheet)
        return;
    blip.Image = graphics_->Images().FindByRelationship(sheet->GetRId(), blip.r_embed);
}

}  // namespace dml
