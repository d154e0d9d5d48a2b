// UXPGDocXLSXChart.cpp — the chart document.
#include "UXPGDocXLSXChart.h"

#include "UStreams.h"
#include "UXPGReader.h"
#include "UXpgSimpleDOM.h"

namespace chart {

TXPGDocXLSXChart::TXPGDocXLSXChart()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGChartNamespaces())) {}

TXPGDocXLSXChart::~TXPGDocXLSXChart() = default;

void TXPGDocXLSXChart::LoadFromStream(TStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

void TXPGDocXLSXChart::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

bool TXPGDocXLSXChart::Complete() const { return reader_->Depth() == 0; }

void TXPGDocXLSXChart::SetStyleDOM(std::unique_ptr<TXpgSimpleDOM> dom) { style_ = std::move(dom); }

void TXPGDocXLSXChart::SetColorStyleDOM(std::unique_ptr<TXpgSimpleDOM> dom) { colorStyle_ = std::move(dom); }

}  // namespace chart
