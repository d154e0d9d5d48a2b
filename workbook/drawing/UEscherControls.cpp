#include "UEscherControls.h"

#include <algorithm>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"

namespace {

// Operand token ids without their class bits (reference, value, array).
constexpr uint8_t ptgRef = 0x04, ptgArea = 0x05, ptgNameX = 0x19, ptgRef3d = 0x1A, ptgArea3d = 0x1B;
constexpr uint8_t ptgNone = 0xFF;

// Excel marks list data with this length whatever its size; the data runs to the end of the
// OBJ record.
constexpr int kListDataMark = 0x1FEE;

// Tokens without class bits are operators and constants, none of them a reference.
uint8_t TokenId(uint8_t token) { return token & 0x60 ? token & 0x1F : ptgNone; }

bool HasCheckState(TControlKind k) { return k == TControlKind::CheckBox || k == TControlKind::RadioButton; }

bool HasScroll(TControlKind k) {
    return k == TControlKind::Spinner || k == TControlKind::ScrollBar || k == TControlKind::ListBox ||
           k == TControlKind::ComboBox;
}

bool HasList(TControlKind k) { return k == TControlKind::ListBox || k == TControlKind::ComboBox; }

void CheckCell(int col, int row) {
    if (col < 0 || col > 255 || row < 0 || row > 65535)
        throw Exception(Format("Cell (%d, %d) lies outside an .xls sheet", col, row));
}

}  // namespace

TControlKind ControlKindOf(int objectType) {
    switch (objectType) {
        case otButton: return TControlKind::Button;
        case otCheckBox: return TControlKind::CheckBox;
        case otRadioButton: return TControlKind::RadioButton;
        case 13: return TControlKind::EditBox;
        case 14: return TControlKind::Label;
        case 15: return TControlKind::Dialog;
        case 16: return TControlKind::Spinner;
        case otScrollBar: return TControlKind::ScrollBar;
        case otListBox: return TControlKind::ListBox;
        case 19: return TControlKind::GroupBox;
        case otComboBox: return TControlKind::ComboBox;
        default: return TControlKind::None;
    }
}

std::optional<TControlRange> ReadControlFormula(const uint8_t* data, size_t size, const char* name) {
    if (size == 0) return std::nullopt;
    TEscherCursor in(data, size, name);
    const size_t cce = in.U16() & 0x7FFF;
    in.Skip(4);
    const uint8_t* t = in.Bytes(cce);
    if (cce == 0) return std::nullopt;
    auto word = [t](size_t at) { return int(GetU16LE(t + at)); };
    TControlRange r;
    switch (TokenId(t[0])) {
        case ptgRef:
            if (cce != 5) return std::nullopt;
            r.row1 = r.row2 = word(1);
            r.col1 = r.col2 = word(3) & 0x3FFF;
            return r;
        case ptgRef3d:
            if (cce != 7) return std::nullopt;
            r.sheet = word(1);
            r.row1 = r.row2 = word(3);
            r.col1 = r.col2 = word(5) & 0x3FFF;
            return r;
        case ptgArea:
        case ptgArea3d: {
            const size_t at = TokenId(t[0]) == ptgArea3d ? 3 : 1;
            if (cce != at + 8) return std::nullopt;
            if (at == 3) r.sheet = word(1);
            r.row1 = word(at);
            r.row2 = word(at + 2);
            r.col1 = word(at + 4) & 0x3FFF;
            r.col2 = word(at + 6) & 0x3FFF;
            return r;
        }
        default: return std::nullopt;
    }
}

std::vector<uint8_t> MakeControlFormula(const TControlRange& range) {
    const bool area = range.col1 != range.col2 || range.row1 != range.row2;
    const bool external = range.sheet >= 0;
    std::vector<uint8_t> tokens{uint8_t(area ? (external ? 0x3B : 0x25) : (external ? 0x3A : 0x24))};
    if (external) AppendU16LE(tokens, uint16_t(range.sheet));
    AppendU16LE(tokens, uint16_t(range.row1));
    if (area) AppendU16LE(tokens, uint16_t(range.row2));
    AppendU16LE(tokens, uint16_t(range.col1));
    if (area) AppendU16LE(tokens, uint16_t(range.col2));
    std::vector<uint8_t> out;
    AppendU16LE(out, uint16_t(tokens.size()));
    AppendU32LE(out, 0);
    out.insert(out.end(), tokens.begin(), tokens.end());
    // Sub-records keep an even length.
    if (out.size() % 2) out.push_back(0);
    return out;
}

TFormControl::TFormControl(TShape& shape) : shape_(shape), kind_(ControlKindOf(shape.ObjectType())) {
    if (kind_ == TControlKind::None) throw EFormatError("Shape is no form control");
    ReadLinkedCell();
    ReadCheckState();
    ReadScroll();
    ReadListData();
    ReadMacro();
}

TObjSubRecord* TFormControl::Find(uint16_t ft) {
    for (TObjSubRecord& r : shape_.objRecords)
        if (r.ft == ft) return &r;
    return nullptr;
}

// A new sub-record goes before the list data and the end, which close the record.
TObjSubRecord& TFormControl::FindOrInsert(uint16_t ft) {
    if (TObjSubRecord* r = Find(ft)) return *r;
    auto& records = shape_.objRecords;
    const auto at = std::find_if(records.begin(), records.end(),
                                 [](const TObjSubRecord& r) { return r.ft == ftEnd || r.ft == ftLbsData; });
    return *records.insert(at, TObjSubRecord{ft, {}});
}

void TFormControl::ReadLinkedCell() {
    const uint16_t ft = HasCheckState(kind_) ? ftCblsFmla : ftSbsFmla;
    if (const TObjSubRecord* r = Find(ft))
        linkedCell_ = ReadControlFormula(r->data.data(), r->data.size(), HasCheckState(kind_) ? "ftCblsFmla" : "ftSbsFmla");
}

// The state opens the check-box data; some writers repeat it in a second record.
void TFormControl::ReadCheckState() {
    if (!HasCheckState(kind_)) return;
    checkState_ = 0;
    const TObjSubRecord* r = Find(ftCbls);
    if (!r) r = Find(ftCblsData);
    if (!r) return;
    TEscherCursor in(r->data.data(), r->data.size(), "ftCbls");
    checkState_ = in.U16();
}

void TFormControl::ReadScroll() {
    if (!HasScroll(kind_)) return;
    const TObjSubRecord* r = Find(ftSbs);
    if (!r) return;
    TEscherCursor(r->data.data(), r->data.size(), "ftSbs").Need(20);
    const std::vector<uint8_t>& d = r->data;
    scroll_ = TControlScroll{GetI16LE(d.data() + 4), GetI16LE(d.data() + 6), GetI16LE(d.data() + 8),
                             GetI16LE(d.data() + 10), GetI16LE(d.data() + 12), GetI16LE(d.data() + 14) != 0};
}

// List data: the range formula with its own length, the line count, the selected line, option
// bits (bit 1: the lines follow as strings, bits 4-5: the selection type), the linked edit box;
// a combo box then has its drop-down style and line count, a multi-select list one byte per line.
void TFormControl::ReadListData() {
    if (!HasList(kind_)) return;
    const TObjSubRecord* r = Find(ftLbsData);
    if (!r) return;
    TEscherCursor in(r->data.data(), r->data.size(), "ftLbsData");
    const size_t formulaSize = in.U16();
    if (formulaSize > 0) sourceRange_ = ReadControlFormula(in.Bytes(formulaSize), formulaSize, "ftLbsData");
    lineCount_ = in.U16();
    selectedLine_ = in.U16();
    const uint16_t options = in.U16();
    in.U16();
    if (kind_ == TControlKind::ComboBox) {
        in.U16();
        dropLines_ = in.U16();
        return;
    }
    if (options & 0x2) {
        for (int i = 0; i < lineCount_; ++i) {
            const size_t chars = in.U16();
            in.Skip(in.U8() & 1 ? 2 * chars : chars);
        }
    }
    if (options & 0x30) {
        const uint8_t* p = in.Bytes(size_t(lineCount_));
        selection_.assign(p, p + lineCount_);
    }
}

void TFormControl::ReadMacro() { macroName_ = ShapeMacro(shape_).name; }

void TFormControl::SetCaption(const std::string& text) {
    if (!shape_.text) throw Exception("This control shows no caption");
    shape_.text->text = text;
}

void TFormControl::SetLinkedCell(int col, int row) {
    CheckCell(col, row);
    const TControlRange cell{-1, col, row, col, row};
    FindOrInsert(HasCheckState(kind_) ? ftCblsFmla : ftSbsFmla).data = MakeControlFormula(cell);
    linkedCell_ = cell;
}

void TFormControl::SetSourceRange(int col1, int row1, int col2, int row2) {
    CheckCell(col1, row1);
    CheckCell(col2, row2);
    TObjSubRecord* r = HasList(kind_) ? Find(ftLbsData) : nullptr;
    if (!r) throw Exception("This control has no list data");
    TEscherCursor in(r->data.data(), r->data.size(), "ftLbsData");
    in.Skip(in.U16());
    const TControlRange range{-1, std::min(col1, col2), std::min(row1, row2), std::max(col1, col2), std::max(row1, row2)};
    std::vector<uint8_t> formula = MakeControlFormula(range);
    std::vector<uint8_t> data;
    AppendU16LE(data, uint16_t(formula.size()));
    data.insert(data.end(), formula.begin(), formula.end());
    data.insert(data.end(), r->data.begin() + long(in.Position()), r->data.end());
    if (r->declaredLength >= 0 && r->declaredLength != kListDataMark)
        r->declaredLength += int(data.size()) - int(r->data.size());
    r->data = std::move(data);
    sourceRange_ = range;
}

void TFormControl::SetCheckState(int state) {
    if (!HasCheckState(kind_)) throw Exception("This control has no check state");
    if (state < 0 || state > 2) throw Exception(Format("Check state %d is none of 0, 1, 2", state));
    bool stored = false;
    for (TObjSubRecord& r : shape_.objRecords) {
        if ((r.ft == ftCbls || r.ft == ftCblsData) && r.data.size() >= 2) {
            PutU16LE(r.data.data(), uint16_t(state));
            stored = true;
        }
    }
    if (!stored) {
        std::vector<uint8_t>& data = FindOrInsert(ftCbls).data;
        data.assign(12, 0);
        PutU16LE(data.data(), uint16_t(state));
    }
    checkState_ = state;
}

void TFormControl::SetScrollValue(int value) {
    if (!scroll_) throw Exception("This control has no scroll data");
    if (value < std::min(scroll_->min, scroll_->max) || value > std::max(scroll_->min, scroll_->max))
        throw Exception(Format("Value %d lies outside %d to %d", value, scroll_->min, scroll_->max));
    PutU16LE(Find(ftSbs)->data.data() + 4, uint16_t(value));
    scroll_->value = value;
}

void TFormControl::MakeAutoFilter(bool on) {
    if (!on || kind_ != TControlKind::ComboBox)
        throw Exception("An autofilter combo box can not be changed to a normal.");
    TObjSubRecord* list = Find(ftLbsData);
    if (!list) throw EFormatError("The combo box has no list data");
    // List data: the range formula with its own length, line count, selected line, options, the
    // linked edit box; then the drop-down data: style, lines to drop, minimum width.
    TEscherCursor in(list->data.data(), list->data.size(), "ftLbsData");
    in.Skip(in.U16());
    const size_t options = in.Position() + 4;
    in.Need(14);
    PutU16LE(list->data.data() + options, 0x0301);
    PutU16LE(list->data.data() + options + 4, 2);  // a simple drop-down
    PutU16LE(list->data.data() + options + 6, 8);
    for (TObjSubRecord& r : shape_.objRecords)
        if (r.ft == ftCmo && r.data.size() >= 6) PutU16LE(r.data.data() + 4, 0x2101);
    auto& records = shape_.objRecords;
    records.erase(std::remove_if(records.begin(), records.end(), [](const TObjSubRecord& r) { return r.ft == ftSbsFmla; }),
                  records.end());
    linkedCell_.reset();
    dropLines_ = 8;
}

TMacroRef ShapeMacro(const TShape& shape) {
    for (const TObjSubRecord& r : shape.objRecords) {
        if (r.ft != ftMacro || r.data.empty()) continue;
        TEscherCursor in(r.data.data(), r.data.size(), "ftMacro");
        const size_t cce = in.U16() & 0x7FFF;
        in.Skip(4);
        const uint8_t* t = in.Bytes(cce);
        // ptgNameX: the external-sheet entry, then the 32-bit name number.
        if (cce >= 7 && TokenId(t[0]) == ptgNameX)
            return {int(GetU16LE(t + 1)), GetI32LE(t + 3)};
        return {};
    }
    return {};
}

void SetShapeMacro(TShape& shape, int externSheet, int name) {
    std::vector<uint8_t> data;
    AppendU16LE(data, 7);
    AppendU32LE(data, 0);
    data.push_back(0x39);  // ptgNameX, reference class
    AppendU16LE(data, uint16_t(externSheet));
    AppendU32LE(data, uint32_t(name));
    data.push_back(0);  // pad to an even length
    auto& records = shape.objRecords;
    for (TObjSubRecord& r : records)
        if (r.ft == ftMacro) {
            r.data = std::move(data);
            r.declaredLength = -1;
            return;
        }
    const auto at = std::find_if(records.begin(), records.end(),
                                 [](const TObjSubRecord& r) { return r.ft == ftEnd || r.ft == ftLbsData; });
    records.insert(at, TObjSubRecord{ftMacro, std::move(data)});
}

void DropShapeMacro(TShape& shape) {
    auto& records = shape.objRecords;
    records.erase(std::remove_if(records.begin(), records.end(), [](const TObjSubRecord& r) { return r.ft == ftMacro; }),
                  records.end());
}

void RenumberShapeMacro(TShape& shape, int name) {
    const TMacroRef ref = ShapeMacro(shape);
    if (ref.name > 0) SetShapeMacro(shape, ref.externSheet, name);
}
