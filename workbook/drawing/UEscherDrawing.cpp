#include "UEscherDrawing.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "UByteOrder.h"
#include "UEscherControls.h"
#include "UEscherGroup.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSCharts.h"
#include "URecordStorage.h"

namespace {

// The text id of a new text shape only has to differ from its neighbours'.
int32_t NewTextId() {
    static std::minstd_rand random(
        unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    return int32_t(random() % 65535) + 1;
}

uint32_t MaxSpId(const TShape& shape) {
    uint32_t id = shape.spid;
    for (const auto& c : shape.children) id = std::max(id, MaxSpId(*c));
    return id;
}

// Groups nest a shape's bytes inside their own; deeper nesting than this is no real drawing and
// would only deepen the reader's recursion.
constexpr int kMaxGroupDepth = 64;

uint16_t Word(const std::vector<uint8_t>& d, size_t at) {
    if (d.size() < at + 2) throw EFormatError(Format("A drawing record ends at byte %zu, 2 more needed", d.size()));
    return GetU16LE(d.data() + at);
}

}  // namespace

bool IsDrawingRecord(uint16_t id) {
    return id == ridNote || id == ridContinue || id == ridObj || id == ridImData || id == ridMsoDrawing ||
           id == ridTxo;
}

// The records around the OfficeArt bytes, handed out in file order as the shapes ask for them.
class TEscherDrawing::TReadState {
public:
    std::vector<const std::vector<uint8_t>*> objs;
    std::vector<TTextRecord> texts;
    std::vector<std::vector<TRawRecord>> charts;
    size_t nextObj = 0, nextText = 0, nextChart = 0;
    int shapeNumber = 0;
};

TEscherDrawing::~TEscherDrawing() {
    if (group_ && dgid_ != 0) {
        try {
            group_->DeleteDrawing(dgid_);
        } catch (const Exception&) {
            // A registry that lost the entry already has nothing to remove.
        }
    }
}

void TEscherDrawing::Load(const std::vector<TDrawingRecord>& records) {
    std::vector<uint8_t> art;
    std::vector<const std::vector<uint8_t>*> notes;
    TReadState state;
    // A CONTINUE record goes on with the record before it: OfficeArt bytes, a TXO's text and runs,
    // or an IMDATA picture, which the drawing does not keep.
    uint16_t owner = 0;
    // Records of an embedded chart's substream belong to the chart, its drawing records too.
    int chartDepth = 0;
    for (const TDrawingRecord& r : records) {
        if (r.id == ridBof && chartDepth++ == 0) state.charts.emplace_back();
        if (chartDepth > 0) {
            state.charts.back().push_back({r.id, *r.data});
            if (r.id == ridEof) --chartDepth;
            continue;
        }
        switch (r.id) {
            case ridMsoDrawing: art.insert(art.end(), r.data->begin(), r.data->end()); owner = r.id; break;
            case ridObj: state.objs.push_back(r.data); owner = r.id; break;
            case ridTxo: state.texts.push_back({r.data, {}}); owner = r.id; break;
            case ridNote: notes.push_back(r.data); owner = r.id; break;
            case ridContinue:
                if (owner == ridMsoDrawing) art.insert(art.end(), r.data->begin(), r.data->end());
                else if (owner == ridTxo) state.texts.back().continues.push_back(r.data);
                break;
            default: owner = r.id; break;
        }
    }
    if (!art.empty()) {
        TEscherCursor in(art.data(), art.size(), "MSODRAWING");
        try {
            ReadContainer(in, state);
        } catch (const Exception& e) {
            throw EFormatError(Format("Error on reading shape #%d", state.shapeNumber) + "\r" + e.what());
        }
    }
    for (const std::vector<uint8_t>* note : notes) ReadNote(*note);
}

// NOTE: row, column, option word, object id, then the author as a string with a 16-bit length
// and a flag byte.
void TEscherDrawing::ReadNote(const std::vector<uint8_t>& data) {
    TEscherCursor in(data.data(), data.size(), "NOTE");
    const int row = in.U16();
    const int col = in.U16();
    const uint16_t options = in.U16();
    const int objectId = in.U16();
    std::string author;
    if (in.Remaining() >= 3) {
        const size_t chars = in.U16();
        if (in.U8() & 1) {
            author = in.Utf16(chars);
        } else {
            const uint8_t* p = in.Bytes(chars);
            std::u16string units(p, p + chars);
            author = Utf16ToUtf8(units);
        }
    }
    AssignNote(col, row, author, objectId, options);
}

void TEscherDrawing::ReadContainer(TEscherCursor& in, TReadState& state) {
    const TMSOHeader dg = in.Header();
    if (dg.fbt != fbtDgContainer) throw EFormatError("Expected record missing: DGCONTAINER");
    in.Need(dg.length);
    const size_t end = in.Position() + dg.length;
    while (in.Position() < end) {
        const TMSOHeader h = in.Header();
        in.Need(h.length);
        const size_t next = in.Position() + h.length;
        if (next > end) throw EFormatError("A record runs past the end of DGCONTAINER");
        if (h.fbt == fbtFDG) {
            csp_ = in.U32();
            spidCur_ = in.U32();
            dgid_ = uint16_t(h.Instance());
            if (group_) group_->AttachDrawing(this, dgid_, csp_);
        } else if (h.fbt == fbtFRITContainer) {
            const uint8_t* p = in.Bytes(h.length);
            regroupItems_.assign(p, p + h.length);
        } else if (h.fbt == fbtSpgrContainer && root_.children.empty() && root_.flags == 0) {
            ReadGroup(in, next, root_, state, 0);
            if (!(root_.flags & spfPatriarch)) throw EFormatError("SP is not root");
        } else {
            others_.Add(h, h.IsContainer() ? nullptr : in.Bytes(h.length));
            if (h.IsContainer()) continue;  // its records follow as entries of their own
        }
        if (in.Position() != next) in.Skip(next - in.Position());
    }
}

// A group container holds the group's own SpContainer first, then its children: shapes and
// nested groups.
void TEscherDrawing::ReadGroup(TEscherCursor& in, size_t end, TShape& group, TReadState& state, int depth) {
    if (depth > kMaxGroupDepth) throw EFormatError("Shape groups are nested too deeply");
    bool first = true;
    while (in.Position() < end) {
        const TMSOHeader h = in.Header();
        in.Need(h.length);
        const size_t next = in.Position() + h.length;
        if (next > end) throw EFormatError("Error while reading Shape. Group Length <> 0");
        if (first) {
            if (h.fbt != fbtSpContainer) throw EFormatError("Expected record missing: SPCONTAINER");
            std::unique_ptr<TShape> own = ReadShape(in, next, state);
            // The group takes the data of its own shape; its children come after.
            own->children = std::move(group.children);
            group = std::move(*own);
            first = false;
            continue;
        }
        ++state.shapeNumber;
        if (h.fbt == fbtSpgrContainer) {
            auto child = std::make_unique<TShape>();
            ReadGroup(in, next, *child, state, depth + 1);
            group.children.push_back(std::move(child));
        } else if (h.fbt == fbtSpContainer) {
            group.children.push_back(ReadShape(in, next, state));
        } else {
            throw EFormatError("Expected record missing: SPCONTAINER");
        }
    }
}

std::unique_ptr<TShape> TEscherDrawing::ReadShape(TEscherCursor& in, size_t end, TReadState& state) {
    auto shape = std::make_unique<TShape>();
    while (in.Position() < end) {
        const TMSOHeader h = in.Header();
        if (h.length > end - in.Position()) throw EFormatError("Error while reading Shape. Length <> 0");
        const size_t next = in.Position() + h.length;
        switch (h.fbt) {
            case fbtFSPGR:
                in.Need(16);
                for (int32_t& v : shape->groupRect) v = in.I32();
                break;
            case fbtFSP:
                shape->spid = in.U32();
                shape->flags = in.U32();
                shape->shapeType = uint16_t(h.Instance());
                // Shapes and groups alike are placed inside their group or on the sheet; the
                // patriarch is placed nowhere.
                shape->anchorKind = shape->flags & spfPatriarch ? TShapeAnchor::None
                                    : shape->flags & spfChild   ? TShapeAnchor::Child
                                                                : TShapeAnchor::Client;
                break;
            case fbtFOPT: shape->properties.Load(in, h.length, h.Instance()); break;
            case fbtTertiaryFOPT: shape->tertiaryProperties.Load(in, h.length, h.Instance()); break;
            case fbtChildAnchor: {
                if (shape->anchorKind != TShapeAnchor::Child)
                    throw EFormatError("CHILDANCHOR when shape not is ChildAnchor");
                const uint8_t* p = in.Bytes(16);
                std::copy(p, p + 16, shape->childAnchor.begin());
                break;
            }
            case fbtClientAnchor:
                if (shape->anchorKind != TShapeAnchor::Client)
                    throw EFormatError("CLIENTANCHOR when shape not is ClientAnchor");
                shape->clientAnchor.Read(in);
                break;
            case fbtClientData:
                if (h.length != 0) throw EFormatError("Size of CLIENTDATA > 0");
                if (state.nextObj >= state.objs.size()) throw EFormatError("Expected record missing: OBJ");
                ReadObj(*state.objs[state.nextObj++], *shape);
                highestObjId_ = std::max(highestObjId_, shape->ObjectId());
                // A control's data is checked as it is read, so that a damaged one is refused here.
                if (ControlKindOf(shape->ObjectType()) != TControlKind::None) TFormControl{*shape};
                if (shape->ObjectType() == otChart && state.nextChart < state.charts.size())
                    shape->chartSubstream = std::move(state.charts[state.nextChart++]);
                break;
            case fbtClientTextbox:
                shape->SetHasClientTextbox();
                in.Skip(h.length);
                if (state.nextText < state.texts.size()) shape->text = ReadText(state.texts[state.nextText++]);
                break;
            default:
                shape->otherRecords.Add(h, h.IsContainer() ? nullptr : in.Bytes(h.length));
                if (h.IsContainer()) continue;
                break;
        }
        if (in.Position() > next) throw EFormatError("Error while reading Shape. Length <> 0");
        in.Skip(next - in.Position());
    }
    if (shape->text && shape->ObjectType() == otNote) shape->text->isNote = true;
    return shape;
}

void TEscherDrawing::ReadObj(const std::vector<uint8_t>& data, TShape& shape) {
    size_t at = 0;
    while (at < data.size()) {
        const uint16_t ft = Word(data, at);
        uint16_t cb = Word(data, at + 2);
        at += 4;
        // List data runs to the end of the record whatever its length says; the length is kept
        // to be written back.
        const int declared = ft == 0x13 && cb != data.size() - at ? cb : -1;
        if (ft == 0x13) cb = uint16_t(data.size() - at);
        if (ft != 0 && (ft < 4 || ft > 21)) throw EFormatError(Format("Unknown OBJ record %.2X", ft));
        if (cb > data.size() - at) throw EFormatError(Format("OBJ sub-record %.2X runs past its record", ft));
        shape.objRecords.push_back(
            {ft, std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(at + cb)), declared});
        at += cb;
        if (ft == 0 || ft == 0x13) break;
    }
}

// A TXO record gives the text's length; the text follows in CONTINUE records, each starting with
// a byte that says whether its characters are 16-bit; the formatting runs follow the text. 8-bit
// characters are the low bytes of UTF-16 units, so they are Latin-1.
std::unique_ptr<TShapeText> TEscherDrawing::ReadText(const TTextRecord& record) {
    auto text = std::make_unique<TShapeText>();
    const std::vector<uint8_t>& txo = *record.txo;
    text->options = Word(txo, 0);
    text->rotation = Word(txo, 2);
    const size_t chars = Word(txo, 10);
    std::u16string units;
    size_t k = 0;
    for (; k < record.continues.size() && units.size() < chars; ++k) {
        const std::vector<uint8_t>& c = *record.continues[k];
        if (c.empty()) continue;
        const bool wide = c[0] & 1;
        for (size_t at = 1; at < c.size() && units.size() < chars; at += wide ? 2 : 1) {
            if (wide && at + 1 >= c.size()) throw EFormatError("A note text ends inside a character");
            units.push_back(wide ? char16_t(GetU16LE(c.data() + at)) : char16_t(c[at]));
        }
    }
    if (units.size() < chars) throw EFormatError("A note text is shorter than its TXO record says");
    for (; k < record.continues.size(); ++k)
        text->runs.insert(text->runs.end(), record.continues[k]->begin(), record.continues[k]->end());
    text->text = Utf16ToUtf8(units);
    return text;
}

void TEscherDrawing::AssignNote(int col, int row, const std::string& author, int objectId, uint16_t options) {
    for (auto& shape : root_.children) {
        if (!shape->text || !shape->text->isNote || shape->ObjectId() != objectId) continue;
        shape->text->col = col;
        shape->text->row = row;
        shape->text->noteOptions = options;
        shape->text->author = author;
        shape->shown = options & 0x2;
        return;
    }
    throw EFormatError(Format("Can not find shape for note #%d", objectId));
}

void TEscherDrawing::RemapBlipIds(const std::vector<int>& ids) { Remap(root_, ids); }

void TEscherDrawing::Remap(TShape& shape, const std::vector<int>& ids) {
    const int32_t v = shape.properties.GetBlipId();
    if (v != -1 && !(&shape == &root_)) {
        const auto it = std::find(ids.begin(), ids.end(), v - 1);
        if (it == ids.end()) throw EFormatError(Format("Can not find Blip Id #%d", v));
        shape.properties.SetBlipId(int32_t(it - ids.begin()) + 1);
    }
    for (auto& child : shape.children) Remap(*child, ids);
}

// Drawing ids and shape ids come from the group's registry; a drawing read without its group
// numbers its own.
void TEscherDrawing::BeginNewShape() {
    if (dgid_ != 0) {
        if (group_) group_->UpdateDrawing(dgid_);
        return;
    }
    if (group_) {
        const auto [dgid, firstSpId] = group_->AddDrawing(this);
        dgid_ = dgid;
        spidCur_ = firstSpId - 1;
    } else {
        dgid_ = 1;
        spidCur_ = 1023;
    }
    csp_ = 0;
    root_.flags = spfGroup | spfPatriarch;
    root_.spid = NextSpId();
}

// The FDG keeps the last shape id used; a file whose count lags behind its shapes still hands
// out ids nobody has.
uint32_t TEscherDrawing::NextSpId() {
    spidCur_ = std::max(spidCur_, MaxSpId(root_)) + 1;
    ++csp_;
    return spidCur_;
}

TShape& TEscherDrawing::NewShape(uint16_t shapeType, std::array<uint16_t, 4> anchor, uint16_t objectType,
                                 uint16_t options) {
    BeginNewShape();
    auto shape = std::make_unique<TShape>();
    shape->spid = NextSpId();
    shape->shapeType = shapeType;
    shape->flags = 0xA00;  // has an anchor, has a shape type
    shape->anchorKind = TShapeAnchor::Client;
    shape->clientAnchor.col1 = anchor[0];
    shape->clientAnchor.row1 = anchor[1];
    shape->clientAnchor.col2 = anchor[2];
    shape->clientAnchor.row2 = anchor[3];
    // Common object data: object type, object id, option bits, 12 reserved bytes.
    std::vector<uint8_t> cmo;
    AppendU16LE(cmo, objectType);
    AppendU16LE(cmo, uint16_t(NextObjId()));
    AppendU16LE(cmo, options);
    cmo.resize(18, 0);
    shape->objRecords.push_back({0x15, std::move(cmo)});
    root_.children.push_back(std::move(shape));
    return *root_.children.back();
}

namespace {

void AddProperties(TOPT& opt, std::initializer_list<std::pair<uint16_t, int32_t>> values) {
    for (const auto& [id, value] : values) opt.Add(id, value);
    opt.FixCount();
}

}  // namespace

TShape& TEscherDrawing::AddTextShape() {
    TShape& s = NewShape(202, {1, 1, 3, 5}, otText, 0x6011);
    AddProperties(s.properties, {{opTextId, NewTextId()}, {opTextDirection, 2}, {opTextBooleans, 0x00080008},
                                 {opFillColor, 0x08000041}, {opLineColor, 0x08000040}});
    s.objRecords.push_back({0, {}});
    s.text = std::make_unique<TShapeText>();
    s.text->options = 0x212;
    s.SetHasClientTextbox();
    return s;
}

TShape& TEscherDrawing::AddNoteShape(int col, int row, const std::string& author) {
    TShape& s = NewShape(202, {1, 1, 3, 5}, otNote, 0x4011);
    AddProperties(s.properties,
                  {{opTextId, NewTextId()}, {opTextDirection, 2}, {opTextBooleans, 0x00080008}, {opCxk, 0},
                   {opFillColor, 0x08000050}, {opFillBackColor, 0x08000050}, {opFillCrMod, 0x100000F4},
                   {opFillBooleans, 0x00100010}, {opLineCrMod, 0x100000F4}, {opShadowColor, 0},
                   {opShadowCrMod, 0x100000F4}, {opShadowBooleans, 0x00030003}, {opGroupBooleans, 0x00020002}});
    s.objRecords.push_back({0x0D, std::vector<uint8_t>(22, 0)});  // note data: GUID, shared flag
    s.objRecords.push_back({0, {}});
    s.text = std::make_unique<TShapeText>();
    s.text->options = 0x212;
    s.text->isNote = true;
    s.text->col = col;
    s.text->row = row;
    s.text->author = author;
    s.shown = false;
    s.SetHasClientTextbox();
    return s;
}

TShape& TEscherDrawing::AddBasicShape(uint16_t shapeType) {
    const uint16_t objectType = shapeType == 1 ? otRectangle : shapeType == 3 ? 3 : otLine;
    TShape& s = NewShape(shapeType, {1, 1, 3, 5}, objectType, 0x6011);
    if (shapeType == 20)
        AddProperties(s.properties, {{opTextBooleans, 0x00080008}, {opShapePath, 4}, {opGeometryBooleans, 0x00010000},
                                     {opFillBooleans, 0x00100000}, {opLineColor, 0x08000040},
                                     {opLineBooleans, 0x00100010}});
    else
        AddProperties(s.properties, {{opTextBooleans, 0x00080008}, {opFillColor, 0x0800000D},
                                     {opFillBooleans, 0x00100010}, {opLineColor, 0x08000040}});
    s.objRecords.push_back({0, {}});
    return s;
}

TShape& TEscherDrawing::AddAutoShapeShape(uint16_t shapeType) {
    TShape& s = NewShape(shapeType, {1, 1, 2, 5}, 30, 0x6011);
    AddProperties(s.properties, {{opTextBooleans, 0x00080008}, {opFillColor, 0x08000041}, {opLineColor, 0x08000040}});
    s.objRecords.push_back({0, {}});
    return s;
}

TShape& TEscherDrawing::AddPictureShape() {
    TShape& s = NewShape(75, {1, 1, 3, 7}, otPicture, 0x6011);
    s.properties.Add(opPib, 0, true);
    s.properties.AddString(opPibName, "[???]");
    s.properties.FixCount();
    s.clientAnchor.flags = 0x2;
    s.objRecords.push_back({0x07, {0xFF, 0xFF}});  // clipboard format: the picture's own
    s.objRecords.push_back({0x08, {0, 0}});        // picture option bits
    s.objRecords.push_back({0, {}});
    return s;
}

void TEscherDrawing::Clear() {
    root_.children.clear();
    csp_ = 0;
    if (group_ && dgid_ != 0) group_->DeleteDrawing(dgid_);
    dgid_ = 0;
}

TShape& TEscherDrawing::AddChartShape(TXc12Fonts* fonts) {
    TShape& s = NewShape(201, {2, 1, 8, 16}, otChart, 0x6011);
    AddProperties(s.properties, {{opProtectionBooleans, 0x01040104}, {opTextBooleans, 0x00080008},
                                 {opFillColor, 0x0800004E}, {opFillBackColor, 0x0800004D},
                                 {opFillBooleans, 0x00100010}, {opLineColor, 0x0800004D},
                                 {opLineBooleans, 0x00100010}, {opShadowBooleans, 0x00020000}});
    s.objRecords.push_back({0, {}});
    s.chart = std::make_shared<TShapeOutsideMsoChart>(s.ObjectId(), fonts, group_);
    NewChartRecords(s.chart->Root());
    return s;
}

void TEscherDrawing::DeleteShapeById(uint32_t spid) {
    auto& shapes = root_.children;
    const auto it = std::find_if(shapes.begin(), shapes.end(), [spid](const auto& s) { return s->spid == spid; });
    if (it == shapes.end()) return;
    shapes.erase(it);
    if (csp_ > 0) --csp_;
    if (!shapes.empty()) {
        if (group_ && dgid_ != 0) group_->UpdateDrawing(dgid_);
        return;
    }
    if (group_ && dgid_ != 0) group_->DeleteDrawing(dgid_);
    dgid_ = 0;
}

namespace {

// Scroll data of a new list: value and minimum 0, maximum 4, step 1, page 5, vertical, 16 wide.
std::vector<uint8_t> NewScrollData() {
    std::vector<uint8_t> d(8, 0);
    for (uint16_t v : {4, 1, 5, 0, 16, 1}) AppendU16LE(d, v);
    return d;
}

// List data without a range: 10 lines, line 1 selected, one selection at a time; a combo box
// drops 10 lines and closes its OBJ record with the end sub-record, which the list data's
// length takes in.
std::vector<uint8_t> NewListData(bool combo) {
    std::vector<uint8_t> d;
    for (uint16_t v : {0, 10, 1, 8, 0}) AppendU16LE(d, v);
    if (combo)
        for (uint16_t v : {0, 10, 0, 0, 0}) AppendU16LE(d, v);
    return d;
}

}  // namespace

TShape& TEscherDrawing::AddControlShape(TControlKind kind) {
    const bool list = kind == TControlKind::ListBox || kind == TControlKind::ComboBox;
    const bool check = kind == TControlKind::CheckBox || kind == TControlKind::RadioButton;
    if (!list && !check && kind != TControlKind::Button)
        throw Exception("Controls of this kind can not be added");
    const uint16_t objectType = kind == TControlKind::Button      ? otButton
                                : kind == TControlKind::CheckBox    ? otCheckBox
                                : kind == TControlKind::RadioButton ? otRadioButton
                                : kind == TControlKind::ListBox     ? otListBox
                                                                    : otComboBox;
    const uint16_t options = list ? 0x2011 : check ? 0x0011 : 0x4001;
    const std::array<uint16_t, 4> anchor{3, 1, uint16_t(list ? 5 : 4), uint16_t(kind == TControlKind::ListBox ? 5 : 2)};
    TShape& s = NewShape(201, anchor, objectType, options);
    if (list) {
        AddProperties(s.properties, {{opProtectionBooleans, 0x01040104}, {opTextBooleans, 0x00080008},
                                     {opLineColor, 0x08000040}, {opLineBooleans, 0x00100010}});
        s.objRecords.push_back({ftSbs, NewScrollData()});
        s.objRecords.push_back({ftSbsFmla, MakeControlFormula({-1, 1, 1, 1, 1})});
        s.objRecords.push_back({ftLbsData, NewListData(kind == TControlKind::ComboBox), 0x1FEE});
        return s;
    }
    if (check)
        AddProperties(s.properties, {{opProtectionBooleans, 0x01000100}, {opTextId, NewTextId()}, {opWrapText, 1},
                                     {opTextDirection, 2}, {opTextBooleans, 0x001A0008},
                                     {opGeometryBooleans, 0x00290029}, {opFillColor, 0x08000041},
                                     {opFillBooleans, 0x00100000}, {opLineColor, 0x08000040},
                                     {opLineBooleans, 0x00080000}});
    else
        AddProperties(s.properties, {{opProtectionBooleans, 0x01040104}, {opTextId, NewTextId()}, {opWrapText, 1},
                                     {opTextDirection, 2}, {opTextBooleans, 0x001A0008}, {opFillColor, 0x08000043},
                                     {opFillBackColor, 0x08000043}, {opFillBooleans, 0x00110011},
                                     {opLineColor, 0x08000040}, {opGroupBooleans, 0x00080008}});
    if (check) s.objRecords.push_back({ftCbls, std::vector<uint8_t>(12, 0)});
    s.objRecords.push_back({ftEnd, {}});
    s.text = std::make_unique<TShapeText>();
    s.text->options = 0x212;
    s.text->text = kind == TControlKind::Button     ? "Button"
                   : kind == TControlKind::CheckBox ? "CheckBox"
                                                    : "RadioButton";
    s.SetHasClientTextbox();
    return s;
}

// Members are checked before anything is added, so that a refused copy leaves the drawing as it was.
namespace {

void CheckCopyable(const TShape& shape, bool member) {
    if (shape.flags & spfPatriarch) throw Exception("The patriarch of a drawing is no shape to copy");
    if (member && !shape.IsGroup() && shape.anchorKind == TShapeAnchor::Client)
        throw Exception("ClientAnchor in ShapeGroup");
    for (const auto& child : shape.children) CheckCopyable(*child, true);
}

}  // namespace

std::unique_ptr<TShape> TEscherDrawing::Copy(const TShape& source) {
    auto shape = std::make_unique<TShape>();
    shape->spid = NextSpId();
    shape->shapeType = source.shapeType;
    shape->flags = source.flags;
    shape->properties = source.properties;
    shape->tertiaryProperties = source.tertiaryProperties;
    shape->otherRecords = source.otherRecords;
    shape->objRecords = source.objRecords;
    if (source.text) shape->text = std::make_unique<TShapeText>(*source.text);
    if (source.HasClientTextbox()) shape->SetHasClientTextbox();
    // A chart goes with its substream: the tree hung under the source, written out, or the
    // records as read.
    shape->chartSubstream = source.chartSubstream;
    if (source.chart) {
        TBaseRecordStorage records;
        source.chart->WriteToRecords(records);
        shape->chartSubstream.clear();
        for (int i = 0; i < records.Count(); ++i)
            shape->chartSubstream.push_back({records.GetItems(i)->RecId, records.GetItems(i)->Data});
    }
    shape->anchorKind = source.anchorKind;
    shape->clientAnchor = source.clientAnchor;
    shape->childAnchor = source.childAnchor;
    shape->shown = source.shown;
    shape->groupRect = source.groupRect;
    // Object ids tell a sheet's objects apart (a note's NOTE record finds its shape by one), and
    // text ids the texts of a drawing: the copy gets its own.
    for (TObjSubRecord& r : shape->objRecords)
        if (r.ft == ftCmo && r.data.size() >= 4) {
            const int id = NextObjId();
            PutU16LE(r.data.data() + 2, uint16_t(id));
        }
    if (const int32_t old = shape->properties.GetTextId(); old != 0) {
        int32_t id = NewTextId();
        while (id == old) id = NewTextId();
        shape->properties.SetValueById(opTextId, id);
    }
    for (const auto& child : source.children) shape->children.push_back(Copy(*child));
    return shape;
}

TShape& TEscherDrawing::AddCopyOf(const TShape& source) {
    CheckCopyable(source, false);
    BeginNewShape();
    root_.children.push_back(Copy(source));
    return *root_.children.back();
}
