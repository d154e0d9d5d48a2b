// UXc12DXFs.h — differential formats: the partial formats that conditional formats, table
// styles and autofilters apply on top of a cell's format. Each part is owned by its DXF and
// is in none of the style sheet's lists; position in the list = dxfId.
#pragma once
#include <memory>

#include "UXc12XF.h"

class TXc12DXF : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;

    // Each creates its part; a second call raises EXLSError ("DXF->Font is allready set", ...).
    TXc12Font* AddFont();
    TXc12NumberFormat* AddNumberFormat();
    TXc12Fill* AddFill();
    TXc12Border* AddBorder();
    TXc12CellAlignment* AddAlignment();

    TXc12Font* Font() const { return font_.get(); }
    TXc12NumberFormat* NumberFormat() const { return numFmt_.get(); }
    TXc12Fill* Fill() const { return fill_.get(); }
    TXc12Border* Border() const { return border_.get(); }
    TXc12CellAlignment* Alignment() const { return alignment_.get(); }
    uint8_t Protection = 0;

    void CalcHash() override;
    // DXFs are never compared: raises EXLSError("TODO").
    bool Equal(const TXLSStyleObject& other) const override;

private:
    std::unique_ptr<TXc12Font> font_;
    std::unique_ptr<TXc12NumberFormat> numFmt_;
    std::unique_ptr<TXc12Fill> fill_;
    std::unique_ptr<TXc12Border> border_;
    std::unique_ptr<TXc12CellAlignment> alignment_;
};

class TXc12DXFs : public TXLSStyleList<TXc12DXF> {
public:
    const char* ItemName() const override { return "Differential format"; }
    void AddDefaults() override {}
};
