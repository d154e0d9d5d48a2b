// UXPGDocXLSXChart.h — one parsed chart part (root chartSpace): the chart's kind or kinds, its
// series with their cell references and cached values, axes, titles, labels and legend. A
// sheet drawing's graphic frame names it; the drawing's reader fills it (UXLSReadDrawing.h),
// with the chart's style and colour-style parts, when it has them, as plain node trees. Charts
// never reach a cell value and are never written back.
#pragma once
#include <memory>
#include <string_view>

#include "UXPGChart.h"
#include "UXPGDocDrawingML.h"

class TStream;
class TXPGReader;
class TXpgSimpleDOM;

namespace chart {

class TXPGDocXLSXChart : public dml::TXPGDocDrawingML {
public:
    TXPGDocXLSXChart();
    ~TXPGDocXLSXChart() override;

    // Parses the stream from its position as one chart part. Raises the XML reader's
    // exceptions; unknown names and bad values are only reported (OnWarning, Errors).
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(std::string_view bytes);
    // False when the last part read ended inside an element (a part cut short).
    bool Complete() const;

    T__ROOT__& Root() { return *root_; }
    // Always there; not Available when the part had no chartSpace element.
    TCT_ChartSpace* GetChartSpace() { return root_->chartSpace.get(); }

    // Takes the parsed chart-style part, replacing one taken before.
    void SetStyleDOM(std::unique_ptr<TXpgSimpleDOM> dom);
    // The same for the colour-style part.
    void SetColorStyleDOM(std::unique_ptr<TXpgSimpleDOM> dom);
    // Null until taken.
    TXpgSimpleDOM* StyleDOM() const { return style_.get(); }
    TXpgSimpleDOM* ColorStyleDOM() const { return colorStyle_.get(); }

private:
    std::unique_ptr<T__ROOT__> root_;
    std::unique_ptr<TXPGReader> reader_;
    std::unique_ptr<TXpgSimpleDOM> style_;
    std::unique_ptr<TXpgSimpleDOM> colorStyle_;
};

}  // namespace chart
