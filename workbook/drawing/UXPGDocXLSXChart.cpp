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

TXpgSimpleDOM& TXPGDocXLSXChart::CreateStyleDOM() {
    style_ = std::make_unique<TXpgSimpleDOM>();
    return *style_;
}

TXpgSimpleDOM& TXPGDocXLSXChart::CreateColorStyleDOM() {
    colorStyle_ = std::make_unique<TXpgSimpleDOM>();
    return *colorStyle_;
}

}  // namespace chart
