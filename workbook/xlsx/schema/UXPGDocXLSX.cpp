// UXPGDocXLSX.cpp — the SpreadsheetML document.
#include "UXPGDocXLSX.h"

#include <array>

#include "UStreams.h"
#include "UUnicode.h"
#include "UXPGReader.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A byte that reads as itself in an attribute value or a text: no reference, no markup, ASCII.
inline bool IsPlain(char c) { return c != '&' && c != '<' && (unsigned char)c < 0x80; }

const char* SkipBlanks(const char* p, const char* e) {
    while (p < e && IsBlank(*p)) ++p;
    return p;
}

// At "<name" where the name ends (not "<namex"): the position after the name.
const char* StartOf(const char* p, const char* e, std::string_view name) {
    const size_t n = name.size();
    if (size_t(e - p) < n + 2 || p[0] != '<' || std::string_view(p + 1, n) != name) return nullptr;
    const char after = p[n + 1];
    return IsBlank(after) || after == '>' || after == '/' ? p + n + 1 : nullptr;
}

// At "</name>" (blanks allowed before the ">"): the position after it.
const char* EndOf(const char* p, const char* e, std::string_view name) {
    const size_t n = name.size();
    if (size_t(e - p) < n + 3 || p[0] != '<' || p[1] != '/' || std::string_view(p + 2, n) != name) return nullptr;
    p = SkipBlanks(p + 2 + n, e);
    return p < e && *p == '>' ? p + 1 : nullptr;
}

int CellTypeOf(std::string_view value) {
    static const std::array<std::string_view, 7> kTypes = [] {
        std::array<std::string_view, 7> types;
        for (size_t i = 0; i < types.size(); ++i) types[i] = XPGSmlEnumName("ST_CellType", uint8_t(i));
        return types;
    }();
    return XPGFindEnumValue(kTypes.data(), int(kTypes.size()), value);
}

// After an attribute's name: "=" and a quoted value of plain bytes, blanks allowed around the
// "="; the position after the closing quote, or null.
const char* ReadValue(const char* q, const char* e, std::string_view& value) {
    q = SkipBlanks(q, e);
    if (q >= e || *q != '=') return nullptr;
    q = SkipBlanks(q + 1, e);
    if (q >= e || (*q != '"' && *q != '\'')) return nullptr;
    const char quote = *q++;
    const char* from = q;
    while (q < e && *q != quote) {
        if (!IsPlain(*q)) return nullptr;
        ++q;
    }
    if (q >= e) return nullptr;
    value = std::string_view(from, size_t(q - from));
    return q + 1;
}

// After a start tag's attributes, at "/>" or ">": where its content starts, `empty` telling
// which; null for anything else.
const char* EndOfStartTag(const char* q, const char* e, bool& empty) {
    empty = q < e && *q == '/';
    if (empty) return q + 1 < e && q[1] == '>' ? q + 2 : nullptr;
    return q < e && *q == '>' ? q + 1 : nullptr;
}

// From the start of an element's content: its text up to the end tag `name`, and where that
// ends; null when the text has a reference or markup, or (unless `anyUtf8`) bytes beyond ASCII,
// or is not well-formed UTF-8.
const char* ReadText(const char* q, const char* e, std::string_view name, bool anyUtf8, std::string_view& text) {
    const char* from = q;
    bool ascii = true;
    for (; q < e && *q != '<'; ++q) {
        if (*q == '&') return nullptr;
        ascii &= (unsigned char)*q < 0x80;
    }
    text = std::string_view(from, size_t(q - from));
    if (!ascii && (!anyUtf8 || !IsValidUtf8(text))) return nullptr;
    return EndOf(q, e, name);
}

// What a plain cell element holds.
struct TPlainCell {
    std::string_view R, S, V;
    int T = -1;
    bool HasR = false, HasS = false, HasV = false;
};

// The attributes of a cell element from after its name up to its "/>" or ">": r, s and t only.
const char* ReadCellAttributes(const char* q, const char* e, TPlainCell& cell) {
    for (;;) {
        q = SkipBlanks(q, e);
        if (q >= e) return nullptr;
        if (*q == '>' || *q == '/') return q;
        const char* name = q;
        while (q < e && !IsBlank(*q) && *q != '=' && *q != '>' && *q != '/' && *q != '"' && *q != '\'') ++q;
        const std::string_view n(name, size_t(q - name));
        std::string_view value;
        q = ReadValue(q, e, value);
        if (!q) return nullptr;
        if (n == "r") {
            cell.R = value;
            cell.HasR = true;
        } else if (n == "s") {
            cell.S = value;
            cell.HasS = true;
        } else if (n == "t") {
            cell.T = CellTypeOf(value);
            if (cell.T < 0) return nullptr;  // the classes report it
        } else {
            return nullptr;
        }
    }
}

// The content of a cell element up to and with its end tag: blanks and at most one <v>.
const char* ReadCellContent(const char* q, const char* e, TPlainCell& cell) {
    q = SkipBlanks(q, e);
    if (const char* v = StartOf(q, e, "v")) {
        bool empty = false;
        q = EndOfStartTag(SkipBlanks(v, e), e, empty);
        if (q && !empty) q = ReadText(q, e, "v", false, cell.V);
        if (!q) return nullptr;
        cell.HasV = true;
        q = SkipBlanks(q, e);
    }
    return EndOf(q, e, "c");
}

// A cell element of the form nearly every worksheet writes, read straight from the text: the
// attributes r, s and t only, each quoted; nothing inside but blanks and one <v> without
// attributes; values and text plain ASCII. It fills the row's cell object as the element
// classes do and closes it through the row's AfterTag. Returns where the element ends, or
// null for any other form, which the classes then read.
const char* ReadPlainCell(TCT_Row& row, const char* p, const char* e) {
    TPlainCell plain;
    const char* q = StartOf(p, e, "c");
    if (q) q = ReadCellAttributes(q, e, plain);
    bool empty = false;
    if (q) q = EndOfStartTag(q, e, empty);
    if (q && !empty) q = ReadCellContent(q, e, plain);
    if (!q) return nullptr;
    TCT_Cell& cell = *row.c;
    cell.Clear();
    cell.FAssigned = 8;
    if (plain.HasR) cell.r.assign(plain.R);
    if (plain.HasS) cell.s = XPGStrToInt(plain.S);
    if (plain.T >= 0) cell.t = uint8_t(plain.T);
    if (plain.HasV) cell.v.assign(plain.V);
    row.AfterTag();
    return q;
}

// A shared-string item of the form nearly every workbook writes, read straight from the text:
// <si> without attributes holding one <t>, whose only attribute may be xml:space, and whose
// text has no reference or markup and is well-formed UTF-8. It fills the table's item object
// as the element classes do and closes it through the table's AfterTag. Returns where the
// item ends, or null for any other form, which the classes then read.
const char* ReadPlainString(TCT_Sst& sst, const char* p, const char* e) {
    const char* q = StartOf(p, e, "si");
    if (!q || q >= e || *q != '>') return nullptr;
    q = StartOf(SkipBlanks(q + 1, e), e, "t");
    if (!q) return nullptr;
    q = SkipBlanks(q, e);
    constexpr std::string_view kSpace = "xml:space";  // the one attribute the form allows
    if (size_t(e - q) > kSpace.size() && std::string_view(q, kSpace.size()) == kSpace) {
        std::string_view value;
        q = ReadValue(q + kSpace.size(), e, value);
        if (!q) return nullptr;
        q = SkipBlanks(q, e);
    }
    bool empty = false;
    q = EndOfStartTag(q, e, empty);
    std::string_view text;
    if (q && !empty) q = ReadText(q, e, "t", true, text);
    if (q) q = EndOf(SkipBlanks(q, e), e, "si");
    if (!q) return nullptr;
    TCT_Rst& item = *sst.si;
    item.Clear();
    item.FAssigned = 8;
    item.t.assign(text);
    sst.AfterTag();
    return q;
}

}  // namespace

TXPGDocXLSX::TXPGDocXLSX()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGSmlNamespaces())) {
    SetPlainElementShortcuts(true);
}

void TXPGDocXLSX::SetPlainElementShortcuts(bool on) {
    TCT_Row& row = *root_->worksheet->sheetData->row;
    TCT_Sst& sst = *root_->sst;
    TXPGReader::TWholeElementReader readCell, readString;
    if (on) {
        readCell = [&row](const char* p, const char* e) { return ReadPlainCell(row, p, e); };
        readString = [&sst](const char* p, const char* e) { return ReadPlainString(sst, p, e); };
    }
    reader_->SetWholeElementReader(&row, std::move(readCell));
    reader_->SetWholeElementReader(&sst, std::move(readString));
}

TXPGDocXLSX::~TXPGDocXLSX() = default;

void TXPGDocXLSX::LoadFromStream(TStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

bool TXPGDocXLSX::Complete() const { return reader_->Depth() == 0; }

void TXPGDocXLSX::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

TXPGBase* TXPGDocXLSX::FilledRoot() {
    TXPGBase* const roots[] = {root_->styleSheet.get(), root_->sst.get(),        root_->workbook.get(),
                               root_->comments.get(),   root_->table.get(),      root_->chartsheet.get(),
                               root_->dialogsheet.get(), root_->worksheet.get()};
    for (TXPGBase* r : roots)
        if (r->Available())
            return r;
    return nullptr;
}
