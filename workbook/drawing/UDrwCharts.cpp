#include "UDrwCharts.h"

#include <algorithm>
#include <cstring>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UEscherDrawing.h"
#include "UXLSCharts.h"
#include "UException.h"
#include "UFormat.h"
#include "UFormulaHandler.h"
#include "UUnicode.h"
#include "UXc12Utils.h"

namespace {

enum : uint16_t {
    crSeries = 0x1003, crDataFormat = 0x1006, crLineFormat = 0x1007, crSeriesText = 0x100D, crChartFormat = 0x1014,
    crLegend = 0x1015, crAxis = 0x101D, crTick = 0x101E, crDefaultText = 0x1024, crText = 0x1025,
    crObjectLink = 0x1027, crFrame = 0x1032, crChart3D = 0x103A, crAxisParent = 0x1041, crShtProps = 0x1044,
    crPos = 0x104F, crAI = 0x1051, cr3DBarShape = 0x105F, crChart = 0x1002, crMarkerFormat = 0x1009,
    crAreaFormat = 0x100A, crPieFormat = 0x100B, crAttachedLabel = 0x100C, crAxisLineFormat = 0x1021,
};

constexpr size_t kMaxFormula = 8224;

uint16_t Word(const TChartRecord& r, size_t at) {
    if (r.Length() < at + 2)
        throw EFormatError(Format("Chart record %.4X ends at byte %zu, 2 more needed", r.Id(), r.Length()));
    return GetU16LE(r.Data().data() + at);
}

void PutWord(TChartRecord& r, size_t at, unsigned v) {
    if (r.Length() < at + 2) r.Resize(int(at + 2 - r.Length()));
    PutU16LE(r.Data().data() + at, uint16_t(v));
}

[[noreturn]] void NoData() { throw EFormatError("Property has no data"); }

const uint16_t kGeometryWords[] = {0x0000, 0x0001, 0x0100, 0x0200, 0x0101, 0x0201};

std::unique_ptr<TChartStyle> StyleFor(uint16_t id) {
    switch (id) {
        case 0x1017: return std::make_unique<TChartStyleBarColumn>();
        case 0x1018: return std::make_unique<TChartStyleLine>();
        case 0x1019: return std::make_unique<TChartStylePie>();
        case 0x101A: return std::make_unique<TChartStyleArea>();
        case 0x101B: return std::make_unique<TChartStyleScatter>();
        case 0x103E: return std::make_unique<TChartStyleRadar>();
        case 0x103F: return std::make_unique<TChartStyleSurface>();
        case 0x1040: return std::make_unique<TChartStyleRadarArea>();
        case 0x1061: return std::make_unique<TChartStyleBopPop>();
        default: throw EFormatError(Format("Unknown chart style %.4X", id));
    }
}

}  // namespace

// ---- record objects ----

TChartRecord& TRecordObject::Need() const {
    if (!rec_) NoData();
    return *rec_;
}

uint16_t TRecordObject::Word(size_t at) const { return ::Word(Need(), at); }

uint32_t TRecordObject::Long(size_t at) const {
    const TChartRecord& r = Need();
    if (r.Length() < at + 4)
        throw EFormatError(Format("Chart record %.4X ends at byte %zu, 4 more needed", r.Id(), r.Length()));
    return GetU32LE(r.Data().data() + at);
}

double TRecordObject::Double(size_t at) const {
    const TChartRecord& r = Need();
    if (r.Length() < at + 8)
        throw EFormatError(Format("Chart record %.4X ends at byte %zu, 8 more needed", r.Id(), r.Length()));
    return GetF64LE(r.Data().data() + at);
}

void TRecordObject::SetWord(size_t at, uint16_t value) { PutWord(Need(), at, value); }

void TRecordObject::SetLong(size_t at, uint32_t value) {
    SetWord(at, uint16_t(value));
    SetWord(at + 2, uint16_t(value >> 16));
}

void TRecordObject::SetDouble(size_t at, double value) {
    TChartRecord& r = Need();
    if (r.Length() < at + 8) r.Resize(int(at + 8 - r.Length()));
    std::memcpy(r.Data().data() + at, &value, 8);
}

void TRecordObject::SetBit(size_t at, int bit, bool on) {
    const uint16_t w = Need().Length() >= at + 2 ? Word(at) : 0;
    SetWord(at, uint16_t(on ? w | 1u << bit : w & ~(1u << bit)));
}

void TChartText::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    font_ = nullptr;
    fontX_ = nullptr;
    for (int i = 0; i < record.Count(); ++i)
        if (record.Items(i).Id() == crFontX) fontX_ = &record.Items(i), font_ = record.Items(i).Font();
}

void TChartText::SetFont(TXc12Font* font) {
    if (!fontX_) NoData();
    fontX_->SetFont(font);
    font_ = font;
}

namespace {

// The FOPT at the start of a GELFRAME's bytes, and where the bytes after it begin.
TOPT ReadGelFrame(const TChartRecord& r, size_t* end = nullptr) {
    TEscherCursor in(r.Data().data(), r.Length(), "GELFRAME");
    const TMSOHeader h = in.Header();
    if (h.fbt != fbtFOPT) throw EFormatError("First MSO record in Gelframe is not OPT");
    TOPT opt;
    opt.Load(in, h.length, h.Instance());
    if (end) *end = 8 + size_t(h.length);
    return opt;
}

}  // namespace

void TGelFrame::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    // The OfficeArt records after the table must be whole too.
    size_t at = 0;
    ReadGelFrame(record, &at);
    TEscherCursor in(record.Data().data(), record.Length(), "GELFRAME");
    in.Skip(at);
    while (in.Remaining() > 0) in.Skip(in.Header().length);
}

TOPT TGelFrame::Properties() const { return ReadGelFrame(Need()); }

int32_t TGelFrame::Property(uint16_t id) const { return Properties().GetValueById(id); }

void TGelFrame::SetProperty(uint16_t id, int32_t value) {
    TChartRecord& r = Need();
    size_t end = 0;
    TOPT opt = ReadGelFrame(r, &end);
    if (opt.IndexOfId(id) >= 0) {
        opt.SetValueById(id, value);
    } else {
        opt.Add(id, value);
        opt.FixCount();
    }
    std::vector<uint8_t> data;
    PutHeader(data, TMSOHeader::Make(3, opt.ItemCount(), opt.DataSize(), fbtFOPT));
    opt.WriteTo(data, false);
    data.insert(data.end(), r.Data().begin() + long(end), r.Data().end());
    r.Data() = std::move(data);
}

void TPaintFrame::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    line_.reset(), area_.reset(), gel_.reset();
    for (int i = 0; i < record.Count(); ++i) {
        TChartRecord& r = record.Items(i);
        if (r.Id() == crLineFormat) (line_ = std::make_unique<TLineFormat>())->Assign(r);
        else if (r.Id() == crAreaFormat) (area_ = std::make_unique<TAreaFormat>())->Assign(r);
        else if (r.Id() == crGelFrame) (gel_ = std::make_unique<TGelFrame>())->Assign(r);
    }
}

void TChartLegend::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    frame_.reset();
    for (int i = 0; i < record.Count(); ++i)
        if (record.Items(i).Id() == crFrame) (frame_ = std::make_unique<TPaintFrame>())->Assign(record.Items(i));
}

void TChartAxis::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    tick_.reset(), line_.reset();
    for (int i = 0; i < record.Count(); ++i) {
        TChartRecord& r = record.Items(i);
        if (r.Id() == crTick) {
            (tick_ = std::make_unique<TTickFormat>())->Assign(r);
        } else if (r.Id() == scalingId_) {
            AssignScaling(r);
        } else if (r.Id() == crAxisLineFormat && r.Length() >= 2 && ::Word(r, 0) == 0 && i + 1 < record.Count() &&
                   record.Items(i + 1).Id() == crLineFormat) {
            (line_ = std::make_unique<TLineFormat>())->Assign(record.Items(i + 1));
        }
    }
}

void TDataPoint::Assign(TChartRecord& record) {
    if (record.Count() == 0) throw EFormatError("DATAFORMAT has no child records");
    TRecordObject::Assign(record);
    line_.reset(), area_.reset(), marker_.reset();
    pie_ = label_ = nullptr;
    for (int i = 0; i < record.Count(); ++i) {
        TChartRecord& r = record.Items(i);
        switch (r.Id()) {
            case crLineFormat: (line_ = std::make_unique<TLineFormat>())->Assign(r); break;
            case crAreaFormat: (area_ = std::make_unique<TAreaFormat>())->Assign(r); break;
            case crMarkerFormat: (marker_ = std::make_unique<TMarkerFormat>())->Assign(r); break;
            case crPieFormat: pie_ = &r; break;
            case crAttachedLabel: label_ = &r; break;
            default: break;
        }
    }
}

void TChartStyle::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    legend_.reset(), view3D_.reset(), defaultDataPoint_.reset();
    for (int i = 0; i < record.Count(); ++i) {
        TChartRecord& r = record.Items(i);
        if (r.Id() == crLegend) (legend_ = std::make_unique<TChartLegend>())->Assign(r);
        else if (r.Id() == crChart3D) (view3D_ = std::make_unique<TChart3D>())->Assign(r);
        else if (r.Id() == crDataFormat && r.Length() >= 6 && ::Word(r, 4) > 0xF000)
            (defaultDataPoint_ = std::make_unique<TDataPoint>())->Assign(r);
    }
}

void TChartPlotArea::Assign(TChartRecord& record) {
    TRecordObject::Assign(record);
    for (int i = 0; i < record.Count(); ++i) {
        TChartRecord& r = record.Items(i);
        if (r.Id() == crChartFormat) {
            if (r.Count() == 0) throw EFormatError("Chart style record is missing");
            style_ = StyleFor(r.Items(0).Id());
            style_->Assign(r);
        } else if (r.Id() == crAxis) {
            switch (const int type = ::Word(r, 0)) {
                case 0: (category_ = std::make_unique<TCategoryAxis>())->Assign(r); break;
                case 1: (value_ = std::make_unique<TValueAxis>())->Assign(r); break;
                case 2: (serie_ = std::make_unique<TSerieAxis>())->Assign(r); break;
                default: throw EFormatError(Format("Unknown axis type %d", type));
            }
        } else if (r.Id() == crFrame) {
            (frame_ = std::make_unique<TPaintFrame>())->Assign(r);
        }
    }
}

// ---- series ----

TXLSChartSerie::TXLSChartSerie(TChartRecord& series, TFormulaHandler* formulas) : series_(&series), formulas_(formulas) {
    Find();
}

void TXLSChartSerie::Find() {
    for (int& p : ai_) p = -1;
    barShape_ = nullptr;
    defaultPoint_.reset();
    dataPoints_.clear();
    for (int i = 0; i < series_->Count(); ++i) {
        TChartRecord& r = series_->Items(i);
        if (r.Id() == crDataFormat) {
            auto point = std::make_unique<TDataPoint>();
            point->Assign(r);
            if (Word(r, 0) == 0xFFFF) {
                defaultPoint_ = std::move(point);
                if (r.Items(0).Id() == cr3DBarShape) barShape_ = &r.Items(0);
            } else {
                dataPoints_.push_back(std::move(point));
            }
        } else if (r.Id() == crAI && r.Length() >= 1 && r.Data()[0] <= 3) {
            ai_[r.Data()[0]] = i;
        }
    }
}

void TXLSChartSerie::SetHasDefDataPoint(bool value) {
    if (!defaultPoint_) NoData();
    if (value == HasDefDataPoint()) return;
    TChartRecord& format = *defaultPoint_->Rec();
    if (value) {
        // The default formats the record lacks, in their usual order.
        TChartRecord defaults(nullptr, crDataFormat, {});
        defaults.AddDefaults(3);
        for (int k = 0; k < defaults.Count(); ++k) {
            bool has = false;
            for (int i = 0; i < format.Count() && !has; ++i) has = format.Items(i).Id() == defaults.Items(k).Id();
            if (!has) format.InsertRecord(-1, defaults.Items(k).Id(), false, 0).Data() = defaults.Items(k).Data();
        }
    } else {
        const int keep = format.Count() > 0 && format.Items(0).Id() == cr3DBarShape ? 1 : 0;
        while (format.Count() > std::max(keep, 1)) format.Delete(format.Count() - 1);
        // A DATAFORMAT keeps one record at least: it has no meaning without.
    }
    Find();
}

TChartRecord& TXLSChartSerie::AI(int kind) const {
    if (ai_[kind] < 0) NoData();
    return series_->Items(ai_[kind]);
}

std::string TXLSChartSerie::Formula(int kind) const {
    const TChartRecord& ai = AI(kind);
    const size_t length = Word(ai, 6);
    if (length == 0) return std::string();
    if (ai.Length() < 8 + length) throw EFormatError("An AI record's formula runs past its record");
    if (!formulas_) throw EFormatError("The chart has no formula handler");
    return formulas_->DecodeFormula(ai.Data().data() + 8, length);
}

void TXLSChartSerie::SetFormula(int kind, const std::string& text) {
    TChartRecord& ai = AI(kind);
    if (!formulas_) throw EFormatError("The chart has no formula handler");
    std::vector<uint8_t> tokens(kMaxFormula);
    const int length = text.empty() ? 0 : formulas_->EncodeFormula(text, 0x20, tokens.size(), tokens.data());
    // Series formulas refer to their areas by reference, as the file keeps them.
    if (length > 0 && tokens[0] == 0x5B) tokens[0] = 0x3B;
    if (ai.Length() < 8) ai.Resize(int(8 - ai.Length()));
    ai.Resize(int(8 + size_t(length)) - int(ai.Length()));
    std::copy(tokens.begin(), tokens.begin() + length, ai.Data().begin() + 8);
    PutWord(ai, 6, unsigned(length));
    ai.Data()[1] = length > 0 ? 2 : 1;
}

void TXLSChartSerie::SetValues(const std::string& text) {
    SetFormula(1, text);
    int c1, r1, c2, r2;
    if (AreaStrToColRow(text, c1, r1, c2, r2)) PutWord(*series_, 6, unsigned((r2 - r1 + 1) * (c2 - c1 + 1)));
}

std::string TXLSChartSerie::SerieName() const {
    const TChartRecord& ai = AI(0);
    if (ai.Length() >= 2 && ai.Data()[1] != 1) return Formula(0);
    if (ai_[0] + 1 >= series_->Count()) return std::string();
    const TChartRecord& text = series_->Items(ai_[0] + 1);
    if (text.Id() != crSeriesText || text.Length() < 4) return std::string();
    const size_t chars = text.Data()[2];
    const bool wide = text.Data()[3] & 1;
    if (text.Length() < 4 + chars * (wide ? 2 : 1)) throw EFormatError("A SERIESTEXT record's text runs past its record");
    const std::string name =
        BIFF8CharsToStr(std::string_view(reinterpret_cast<const char*>(text.Data().data()) + 3, text.Length() - 3), chars);
    return name.empty() ? name : "\"" + name + "\"";
}

void TXLSChartSerie::SetSerieName(const std::string& text) {
    if (text.empty() || text[0] != '"') {
        SetFormula(0, text);
        return;
    }
    std::string literal = text.substr(1);
    if (!literal.empty() && literal.back() == '"') literal.pop_back();
    TChartRecord& ai = AI(0);
    const int at = ai_[0] + 1;
    TChartRecord* seriesText = nullptr;
    if (at < series_->Count() && series_->Items(at).Id() == crSeriesText) {
        seriesText = &series_->Items(at);
    } else {
        seriesText = &series_->InsertRecord(at, crSeriesText, false, 4);
        for (int& p : ai_)
            if (p >= at) ++p;
    }
    const std::u16string units = Utf8ToUtf16(literal);
    if (units.size() > 255) throw EFormatError("A series name is longer than 255 characters");
    std::string chars;
    StrToUnicodeBIFFBuf(literal, chars);  // option byte 1, then the UTF-16 units
    seriesText->Resize(int(3 + chars.size()) - int(seriesText->Length()));
    seriesText->Data()[2] = uint8_t(units.size());
    std::copy(chars.begin(), chars.end(), seriesText->Data().begin() + 3);
    if (ai.Length() >= 2) ai.Data()[1] = 1;
}

TSerieItemGeomtery TXLSChartSerie::Geomtery() const {
    if (!barShape_ || barShape_->Length() < 2) return sigDefault;
    const uint16_t word = Word(*barShape_, 0);
    for (int i = 0; i < int(sigLast); ++i)
        if (kGeometryWords[i] == word) return TSerieItemGeomtery(i);
    return sigDefault;
}

void TXLSChartSerie::SetGeomtery(TSerieItemGeomtery value) {
    if (!barShape_ || value < sigDefault || value >= sigLast) return;
    PutWord(*barShape_, 0, kGeometryWords[value]);
}

// ---- the chart ----

TChartView::TChartView(TChartRecord& root, TFormulaHandler* formulas) : root_(&root) {
    chart_ = root_;
    if (root.Count() > 0 && root.Items(0).Id() == crBOF)
        for (int i = 0; i < root.Count(); ++i)
            if (root.Items(i).Id() == crChart) {
                chart_ = &root.Items(i);
                break;
            }
    for (int i = 0; i < chart_->Count(); ++i) {
        TChartRecord& r = chart_->Items(i);
        switch (r.Id()) {
            case crSeries: series_.push_back(std::make_unique<TXLSChartSerie>(r, formulas)); break;
            case crDefaultText: {
                if (i + 1 >= chart_->Count() || chart_->Items(i + 1).Id() != crText)
                    throw EFormatError("Excpected Chart record missing: TEXT");
                const uint16_t which = Word(r, 0);
                if (which == 2) textA_.Assign(chart_->Items(i + 1));
                else if (which == 3) textB_.Assign(chart_->Items(i + 1));
                ++i;
                break;
            }
            case crText: {
                TChartLabel label{&r};
                for (int k = 0; k < r.Count(); ++k) {
                    TChartRecord& c = r.Items(k);
                    if (c.Id() == crSeriesText) label.seriesText = &c;
                    else if (c.Id() == crObjectLink) label.objectLink = &c;
                    else if (c.Id() == crPos) label.pos = &c;
                    else if (c.Id() == crAI) label.ai = &c;
                }
                labels_.push_back(label);
                break;
            }
            case crFontX: ++i; break;
            case crFrame: frame_.Assign(r); break;
            case crAxisParent: plotArea_.Assign(r); break;
            case crShtProps: sheetProps_ = &r; break;
            default: break;
        }
    }
}

TChartSheetOptions TChartView::SheetOptions() const {
    if (!sheetProps_) NoData();
    const uint16_t flags = Word(*sheetProps_, 0);
    return TChartSheetOptions(((flags >> 1) & 1 ? csoOnlyVisibleCells : 0) | ((flags >> 2) & 1 ? csoDoNotSize : 0));
}

void TChartView::SetSheetOptions(TChartSheetOptions options) {
    if (!sheetProps_) NoData();
    uint16_t flags = Word(*sheetProps_, 0) & ~0x6;
    if (options & csoOnlyVisibleCells) flags |= 0x2;
    if (options & csoDoNotSize) flags |= 0x4;
    PutWord(*sheetProps_, 0, flags);
}

// ---- charts of a sheet ----

namespace {

TChartRecord& ChartRoot(TShape& shape) {
    if (!shape.chart) throw Exception("Can not find CHART record.");
    return shape.chart->Root();
}

}  // namespace

TDrwChart::TDrwChart(TShape& shape, TFormulaHandler* formulas, int id)
    : TDrwAnchor(shape, Format("Chart %d", id)), TChartView(ChartRoot(shape), formulas) {}

TDrwChart& TDrwCharts::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Format("Chart index out of bounds (%d)", index));
    return *items_[size_t(index)];
}

TDrwChart& TDrwCharts::AddShape(TShape& shape) {
    items_.push_back(std::make_unique<TDrwChart>(shape, formulas_, Count()));
    return *items_.back();
}

std::vector<std::string> TDrwCharts::AddShapesOfDrawing() {
    std::vector<std::string> failed;
    for (auto& shape : drawing_.Root().children) {
        if (shape->ObjectType() != otChart || !shape->chart) continue;
        try {
            AddShape(*shape);
        } catch (const Exception& e) {
            failed.push_back(Format("chart #%d: ", shape->ObjectId()) + e.what());
        }
    }
    return failed;
}

TDrwChart& TDrwCharts::Add() {
    TShape& shape = drawing_.AddChartShape(fonts_);
    try {
        return AddShape(shape);
    } catch (...) {
        drawing_.DeleteShapeById(shape.spid);
        throw;
    }
}

void TDrwCharts::Delete(const TDrwChart& chart) {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& c) { return c.get() == &chart; });
    if (it == items_.end()) return;
    const uint32_t spid = chart.SpId();
    items_.erase(it);
    drawing_.DeleteShapeById(spid);
}
