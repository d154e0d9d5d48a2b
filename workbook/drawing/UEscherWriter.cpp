#include "UEscherWriter.h"

#include "UByteOrder.h"
#include "URecordStorage.h"
#include "UUnicode.h"
#include "UXLSCharts.h"

namespace {

// The data of one BIFF8 record holds at most this many bytes; the rest goes into CONTINUE records.
constexpr size_t kMaxRecordData = 8224;

class TWriter {
public:
    std::vector<TDrawingRecordOut> records;

    // OfficeArt bytes wait here until a BIFF record has to come between them.
    std::vector<uint8_t> art;

    void FlushArt() {
        for (size_t at = 0; at < art.size(); at += kMaxRecordData) {
            const size_t n = std::min(kMaxRecordData, art.size() - at);
            records.push_back({at == 0 ? ridMsoDrawing : ridContinue, {art.begin() + long(at), art.begin() + long(at + n)}});
        }
        art.clear();
    }
    void Record(uint16_t id, std::vector<uint8_t> data) {
        FlushArt();
        records.push_back({id, std::move(data)});
    }

    // An embedded chart's substream after its OBJ record: from its record tree when one hangs
    // under the shape (it may have been changed), else as read.
    void ChartRecords(const TShape& s) {
        if (!s.chart) {
            records.insert(records.end(), s.chartSubstream.begin(), s.chartSubstream.end());
            return;
        }
        TBaseRecordStorage out;
        s.chart->WriteToRecords(out);
        for (int i = 0; i < out.Count(); ++i) records.push_back({out.GetItems(i)->RecId, out.GetItems(i)->Data});
    }

    void Shape(const TShape& shape, bool asGroup);
    void Group(const TShape& group);
    void Text(const TShapeText& text);
};

bool IsGroupShape(const TShape& s) { return s.IsGroup() || !s.children.empty(); }

bool HasText(const TShape& s) { return s.text || s.HasClientTextbox(); }

uint32_t ShapeSize(const TShape& s, bool asGroup) {
    uint32_t size = 8 + (asGroup ? 24 : 0) + 16 + s.otherRecords.DataSize();
    if (s.properties.Count() > 0 || s.properties.ItemCount() > 0) size += 8 + s.properties.DataSize();
    if (s.anchorKind == TShapeAnchor::Client) size += 26;
    if (s.anchorKind == TShapeAnchor::Child) size += 24;
    if (!s.objRecords.empty()) size += 8;
    if (HasText(s)) size += 8;
    return size;
}

uint32_t GroupSize(const TShape& g) {
    uint32_t size = 8 + ShapeSize(g, true);
    for (const auto& c : g.children) size += IsGroupShape(*c) ? GroupSize(*c) : ShapeSize(*c, false);
    return size;
}

std::vector<uint8_t> ObjData(const TShape& s) {
    std::vector<uint8_t> data;
    for (const TObjSubRecord& r : s.objRecords) {
        AppendU16LE(data, r.ft);
        AppendU16LE(data, uint16_t(r.declaredLength >= 0 ? r.declaredLength : int(r.data.size())));
        data.insert(data.end(), r.data.begin(), r.data.end());
    }
    return data;
}

void TWriter::Shape(const TShape& s, bool asGroup) {
    PutHeader(art, TMSOHeader::Make(0xF, 0, ShapeSize(s, asGroup) - 8, fbtSpContainer));
    if (asGroup) {
        PutHeader(art, TMSOHeader::Make(1, 0, 16, fbtFSPGR));
        for (int32_t v : s.groupRect) AppendU32LE(art, uint32_t(v));
    }
    PutHeader(art, TMSOHeader::Make(2, s.shapeType, 8, fbtFSP));
    AppendU32LE(art, s.spid);
    AppendU32LE(art, s.flags);
    if (s.properties.Count() > 0 || s.properties.ItemCount() > 0) s.properties.WriteTo(art);
    s.otherRecords.WriteTo(art);
    if (s.anchorKind == TShapeAnchor::Client) s.clientAnchor.WriteTo(art);
    if (s.anchorKind == TShapeAnchor::Child) {
        PutHeader(art, TMSOHeader::Make(0, 0, 16, fbtChildAnchor));
        art.insert(art.end(), s.childAnchor.begin(), s.childAnchor.end());
    }
    if (!s.objRecords.empty()) {
        PutHeader(art, TMSOHeader::Make(0, 0, 0, fbtClientData));
        Record(ridObj, ObjData(s));
        ChartRecords(s);
    }
    if (HasText(s)) {
        PutHeader(art, TMSOHeader::Make(0, 0, 0, fbtClientTextbox));
        Text(s.text ? *s.text : TShapeText());
    }
}

void TWriter::Group(const TShape& g) {
    PutHeader(art, TMSOHeader::Make(0xF, 0, GroupSize(g) - 8, fbtSpgrContainer));
    Shape(g, true);
    for (const auto& c : g.children) {
        if (IsGroupShape(*c))
            Group(*c);
        else
            Shape(*c, false);
    }
}

// TXO: options, rotation, 6 reserved bytes, text length, runs length, font of an empty text and
// an empty formula; the text as 16-bit characters after a flag byte; then the runs as read, or
// the two runs of a text in one font.
void TWriter::Text(const TShapeText& text) {
    const std::u16string units = Utf8ToUtf16(text.text);
    std::vector<uint8_t> runs = text.runs;
    if (runs.empty() && !units.empty()) {
        runs.assign(16, 0);
        PutU16LE(runs.data() + 8, uint16_t(units.size()));
    }
    std::vector<uint8_t> txo;
    AppendU16LE(txo, text.options);
    AppendU16LE(txo, text.rotation);
    txo.insert(txo.end(), 6, 0);
    AppendU16LE(txo, uint16_t(units.size()));
    AppendU16LE(txo, uint16_t(runs.size()));
    txo.insert(txo.end(), 4, 0);
    Record(ridTxo, std::move(txo));
    // Each CONTINUE of the text starts with its own flag byte.
    constexpr size_t kUnitsPerRecord = (kMaxRecordData - 1) / 2;
    for (size_t at = 0; at < units.size(); at += kUnitsPerRecord) {
        std::vector<uint8_t> c{1};
        for (size_t i = at; i < std::min(units.size(), at + kUnitsPerRecord); ++i) AppendU16LE(c, uint16_t(units[i]));
        records.push_back({ridContinue, std::move(c)});
    }
    if (!runs.empty()) records.push_back({ridContinue, std::move(runs)});
}

std::vector<uint8_t> NoteData(const TShape& s) {
    std::vector<uint8_t> data;
    AppendU16LE(data, uint16_t(s.text->row));
    AppendU16LE(data, uint16_t(s.text->col));
    AppendU16LE(data, uint16_t((s.text->noteOptions & ~0x2) | (s.shown ? 0x2 : 0)));
    AppendU16LE(data, uint16_t(s.ObjectId()));
    const std::u16string author = Utf8ToUtf16(s.text->author);
    AppendU16LE(data, uint16_t(author.size()));
    data.push_back(1);
    for (char16_t c : author) AppendU16LE(data, uint16_t(c));
    data.push_back(0);
    return data;
}

}  // namespace

std::vector<TDrawingRecordOut> WriteDrawingRecords(TEscherDrawing& drawing) {
    TWriter w;
    const TShape& root = drawing.Root();
    const std::vector<uint8_t>& regroup = drawing.RegroupItems();
    uint32_t size = 16 + GroupSize(root) + drawing.OtherRecords().DataSize();
    if (!regroup.empty()) size += 8 + uint32_t(regroup.size());
    PutHeader(w.art, TMSOHeader::Make(0xF, 0, size, fbtDgContainer));
    PutHeader(w.art, TMSOHeader::Make(0, drawing.DgId(), 8, fbtFDG));
    AppendU32LE(w.art, drawing.ShapesSaved());
    AppendU32LE(w.art, drawing.LastSpId());
    if (!regroup.empty()) {
        PutHeader(w.art, TMSOHeader::Make(0, int(regroup.size() / 4), uint32_t(regroup.size()), fbtFRITContainer));
        w.art.insert(w.art.end(), regroup.begin(), regroup.end());
    }
    w.Group(root);
    drawing.OtherRecords().WriteTo(w.art);
    w.FlushArt();
    for (const auto& s : root.children)
        if (s->text && s->text->isNote && s->text->col >= 0) w.records.push_back({ridNote, NoteData(*s)});
    return w.records;
}

std::vector<TDrawingRecordOut> WriteDrawingGroupRecords(const TEscherGroup& group) {
    std::vector<TDrawingRecordOut> records;
    if (!group.HasContent()) return records;
    std::vector<uint8_t> bytes;
    group.WriteTo(bytes);
    for (size_t at = 0; at < bytes.size(); at += kMaxRecordData) {
        const size_t n = std::min(kMaxRecordData, bytes.size() - at);
        records.push_back({at == 0 ? ridMsoDrawingGroup : ridContinue,
                           {bytes.begin() + long(at), bytes.begin() + long(at + n)}});
    }
    return records;
}
