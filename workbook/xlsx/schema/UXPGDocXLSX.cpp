// UXPGDocXLSX.cpp — the SpreadsheetML document.
#include "UXPGDocXLSX.h"

#include <array>

#include "UStreams.h"
#include "UXPGReader.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A byte that reads as itself in an attribute value or a text: no reference, no markup, ASCII.
inline bool IsPlain(char c) { return c != '&' && c != '<' && (unsigned char)c < 0x80; }

const char* SkipBlanks(const char* p, const char* e) {
    while (p < e && IsBlank(*p)) ++p;
    return p;
}

// At "<x" for a one-letter name x that ends there (not "<xy"): the position after the name.
const char* StartOf(const char* p, const char* e, char name) {
    if (e - p < 3 || p[0] != '<' || p[1] != name) return nullptr;
    return IsBlank(p[2]) || p[2] == '>' || p[2] == '/' ? p + 2 : nullptr;
}

// At "</x>" (blanks allowed before the ">"): the position after it.
const char* EndOf(const char* p, const char* e, char name) {
    if (e - p < 4 || p[0] != '<' || p[1] != '/' || p[2] != name) return nullptr;
    p = SkipBlanks(p + 3, e);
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

// A cell element of the form nearly every worksheet writes, read straight from the text: the
// attributes r, s and t only, each quoted; nothing inside but blanks and one <v> without
// attributes; values and text plain (IsPlain). It fills the row's cell object as the element
// classes do and closes it through the row's AfterTag. Returns where the element ends, or
// null for any other form, which the classes then read.
const char* ReadPlainCell(TCT_Row& row, const char* p, const char* e) {
    const char* q = StartOf(p, e, 'c');
    if (!q) return nullptr;
    std::string_view r, s;
    int t = -1;
    bool hasR = false, hasS = false;
    for (;;) {
        q = SkipBlanks(q, e);
        if (q >= e) return nullptr;
        if (*q == '>' || *q == '/') break;
        const char* name = q;
        while (q < e && !IsBlank(*q) && *q != '=' && *q != '>' && *q != '/' && *q != '"' && *q != '\'') ++q;
        const std::string_view n(name, size_t(q - name));
        q = SkipBlanks(q, e);
        if (q >= e || *q != '=') return nullptr;
        q = SkipBlanks(q + 1, e);
        if (q >= e || (*q != '"' && *q != '\'')) return nullptr;
        const char quote = *q++;
        const char* v = q;
        while (q < e && *q != quote) {
            if (!IsPlain(*q)) return nullptr;
            ++q;
        }
        if (q >= e) return nullptr;
        const std::string_view value(v, size_t(q - v));
        ++q;
        if (n == "r") {
            r = value;
            hasR = true;
        } else if (n == "s") {
            s = value;
            hasS = true;
        } else if (n == "t") {
            t = CellTypeOf(value);
            if (t < 0) return nullptr;  // the classes report it
        } else {
            return nullptr;
        }
    }
    bool hasV = false;
    std::string_view text;
    if (*q == '/') {
        if (q + 1 >= e || q[1] != '>') return nullptr;
        q += 2;
    } else {
        q = SkipBlanks(q + 1, e);
        if (const char* v = StartOf(q, e, 'v')) {
            q = SkipBlanks(v, e);
            if (q < e && *q == '/') {
                if (q + 1 >= e || q[1] != '>') return nullptr;
                q += 2;
            } else if (q < e && *q == '>') {
                const char* from = ++q;
                while (q < e && *q != '<') {
                    if (!IsPlain(*q)) return nullptr;
                    ++q;
                }
                text = std::string_view(from, size_t(q - from));
                q = EndOf(q, e, 'v');
                if (!q) return nullptr;
            } else {
                return nullptr;
            }
            hasV = true;
            q = SkipBlanks(q, e);
        }
        q = EndOf(q, e, 'c');
        if (!q) return nullptr;
    }
    TCT_Cell& cell = *row.c;
    cell.Clear();
    cell.FAssigned = 8;
    if (hasR) cell.r.assign(r);
    if (hasS) cell.s = XPGStrToInt(s);
    if (t >= 0) cell.t = uint8_t(t);
    if (hasV) cell.v.assign(text);
    row.AfterTag();
    return q;
}

}  // namespace

TXPGDocXLSX::TXPGDocXLSX()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGSmlNamespaces())) {
    SetPlainCellShortcut(true);
}

void TXPGDocXLSX::SetPlainCellShortcut(bool on) {
    TCT_Row& row = *root_->worksheet->sheetData->row;
    TXPGReader::TWholeElementReader read;
    if (on) read = [&row](const char* p, const char* e) { return ReadPlainCell(row, p, e); };
    reader_->SetWholeElementReader(&row, std::move(read));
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
