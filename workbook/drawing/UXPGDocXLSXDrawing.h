// UXPGDocXLSXDrawing.h — one parsed sheet drawing part (root wsDr): the anchors that place
// pictures, shapes, connectors, groups and graphic frames on the sheet grid, with everything
// they hold. One per worksheet, made by the model's class factory; the .xlsx reader fills it
// (UXLSReadDrawing.h). Blips find their pictures in the workbook's picture store, under the
// relationship Id of the package's current sheet part and their r:embed.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "UXLSStyleObject.h"
#include "UXPGDocDrawingML.h"
#include "UXPGDrawing.h"

class TStream;
class TXPGReader;
class TXc12GraphicManager;

namespace chart {
class TXPGDocXLSXChart;
}

namespace dml {

class TXPGDocXLSXDrawing : public TXPGDocDrawingML, public TXc12Data {
public:
    // `graphics` (not owned) may be null: blips then keep no picture.
    explicit TXPGDocXLSXDrawing(TXc12GraphicManager* graphics);
    ~TXPGDocXLSXDrawing() override;

    // Parses the stream from its position as one part, adding to what the document holds.
    // Raises the XML reader's exceptions; unknown names and bad values are only reported
    // (OnWarning, Errors).
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(std::string_view bytes);
    // False when the last part read ended inside an element (a part cut short).
    bool Complete() const;
    // Back to an empty drawing (no anchors, no charts).
    void Clear();

    T__ROOT__& Root() { return *root_; }
    // Always there; not Available when no part with a wsDr element was read.
    TCT_Drawing* GetWsDr() { return root_->wsDr.get(); }
    TXc12GraphicManager* Graphics() const { return graphics_; }

    // The chart parts the graphic frames name, in the order they were read; each frame's
    // graphic data points to its own (Chart).
    chart::TXPGDocXLSXChart& AddChart(std::unique_ptr<chart::TXPGDocXLSXChart> chart);
    int ChartCount() const { return int(charts_.size()); }
    chart::TXPGDocXLSXChart& Chart(int index) const { return *charts_.at(size_t(index)); }

private:
    void FindPicture(TCT_Blip& blip) const;

    TXc12GraphicManager* graphics_;
    std::unique_ptr<T__ROOT__> root_;
    std::unique_ptr<TXPGReader> reader_;
    std::vector<std::unique_ptr<chart::TXPGDocXLSXChart>> charts_;
};

}  // namespace dml
