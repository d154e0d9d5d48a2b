// UBIFFEncodeFormula.cpp — the grammar levels of the BIFF formula encoder. Each level writes
// its operator after both operands; spaces written in front of a token become a space
// attribute (0x19 0x40) right before that token's bytes.
#include "UBIFFEncodeFormula.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "UBIFFUtils.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"
#include "UXLSFuncTables.h"
#include "UXc12Utils.h"

namespace {

const char* MessageOf(int code) {
    switch (code) {
        case 1: return "Invalid constant %s";
        case 2: return "Invalid symbol %s";
        case 3: return "Closing paranthese missing in function";
        case 4: return "Invalid function name %s";
        case 5: return "Missing quote characther in string %s";
        case 6: return "Strings can have max 255 characthers";
        case 7: return "Unknown name %s";
        case 8: return "Enclosing characther %s missing";
        case 9: return "Invalid filename %s";
        case 10: return "To many unary operators";
        case 11: return "Missmatching parantheses";
        case 12: return "Illegal number";
        case 13: return "Illegal character in string %s";
        case 14: return "Bad filename %s";
        case 15: return "Invalid 3D name %s";
        case 16: return "Invalid name %s";
        case 17: return "Wrong number of arguments for function %s";
        case 18: return "Empty formula";
        default: return "Error in formula";
    }
}

std::string Fill(const std::string& pattern, const std::string& value) {
    std::string s = pattern;
    if (const size_t at = s.find("%s"); at != std::string::npos) s.replace(at, 2, value);
    return s;
}

uint8_t ComparisonId(TBIFFTokenKind k) {
    switch (k) {
        case ttLT: return 0x09;
        case ttLE: return 0x0A;
        case ttEQ: return 0x0B;
        case ttGE: return 0x0C;
        case ttGT: return 0x0D;
        case ttNE: return 0x0E;
        default: return 0;
    }
}

uint8_t ErrorCode(const std::string& text) {
    static const struct { const char* text; uint8_t code; } kCodes[] = {
        {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
        {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
    for (const auto& c : kCodes)
        if (text == c.text) return c.code;
    return 0x2A;
}

}  // namespace

TEncodeFormula::TEncodeFormula(const TFormatSettings& settings)
    : tokenizer_(settings), settings_(settings), trueWord_(UnicodeUpperCase(TrueText)),
      falseWord_(UnicodeUpperCase(FalseText)) {
    tokenizer_.OnError = [this](int code, const std::string& text) { DoError(code, text); };
}

void TEncodeFormula::DoError(int code, const std::string& text) {
    const std::string message = Fill("Error in formula %s\r", text_) + Fill(MessageOf(code), text);
    if (OnError) {
        OnError(*this, code, message);
        return;
    }
    throw EXLSError(message);
}

int TEncodeFormula::Encode(const std::string& text, uint8_t tokenClass, int /*formulaVersion*/, size_t bufferSize,
                           uint8_t* buffer) {
    text_ = text;
    if (Trim(text).empty()) {
        DoError(18, std::string());
        return 0;
    }
    tokenizer_.Tokenize(text);
    if (tokenizer_.HadError()) throw EXLSError("Error in formula");
    buffer_ = buffer;
    size_ = bufferSize;
    written_ = 0;
    pos_ = 0;
    Expression(tokenClass);
    tokenizer_.Clear();
    return int(written_);
}

TBIFFTokenKind TEncodeFormula::Kind(size_t ahead) const {
    const auto& t = tokenizer_.Tokens();
    return pos_ + ahead < t.size() ? t[pos_ + ahead].Kind : ttNone;
}

const std::string& TEncodeFormula::Text(size_t ahead) const {
    static const std::string none;
    const auto& t = tokenizer_.Tokens();
    return pos_ + ahead < t.size() ? t[pos_ + ahead].Text : none;
}

int TEncodeFormula::SkipSpaces() {
    int n = 0;
    while (Kind() == ttSpace) ++n, ++pos_;
    return std::min(n, 255);
}

void TEncodeFormula::Write(const uint8_t* bytes, size_t n) {
    if (n > size_ - written_) throw EXLSError("Formula buffer overflow.");
    std::memcpy(buffer_ + written_, bytes, n);
    written_ += n;
}

void TEncodeFormula::Write16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void TEncodeFormula::WriteSpaces(int count, uint8_t type) {
    if (count <= 0) return;
    const uint8_t b[4] = {0x19, 0x40, type, uint8_t(count)};
    Write(b, 4);
}

void TEncodeFormula::Expression(uint8_t tokenClass) {
    class_ = tokenClass ? tokenClass : 0x40;
    Comparison();
}

namespace {
uint8_t ConcatId(TBIFFTokenKind k) { return k == ttConcat ? 0x08 : 0; }
uint8_t AdditiveId(TBIFFTokenKind k) { return k == ttAdd ? 0x03 : k == ttSub ? 0x04 : 0; }
uint8_t MultiplicativeId(TBIFFTokenKind k) { return k == ttMul ? 0x05 : k == ttDiv ? 0x06 : 0; }
uint8_t PowerId(TBIFFTokenKind k) { return k == ttPower ? 0x07 : 0; }
}  // namespace

void TEncodeFormula::BinaryLevel(void (TEncodeFormula::*next)(), uint8_t (*idOf)(TBIFFTokenKind)) {
    (this->*next)();
    for (;;) {
        const size_t save = pos_;
        const int spaces = SkipSpaces();
        const uint8_t id = idOf(Kind());
        if (!id) {
            pos_ = save;  // the spaces belong to what follows
            return;
        }
        ++pos_;
        (this->*next)();
        WriteSpaces(spaces, 0);
        WriteByte(id);
    }
}

void TEncodeFormula::Comparison() { BinaryLevel(&TEncodeFormula::Concat, ComparisonId); }
void TEncodeFormula::Concat() { BinaryLevel(&TEncodeFormula::Additive, ConcatId); }
void TEncodeFormula::Additive() { BinaryLevel(&TEncodeFormula::Multiplicative, AdditiveId); }
void TEncodeFormula::Multiplicative() { BinaryLevel(&TEncodeFormula::Power, MultiplicativeId); }
void TEncodeFormula::Power() { BinaryLevel(&TEncodeFormula::Percent, PowerId); }

void TEncodeFormula::Percent() {
    Unary();
    for (;;) {
        const size_t save = pos_;
        const int spaces = SkipSpaces();
        if (Kind() != ttPercent) {
            pos_ = save;
            return;
        }
        ++pos_;
        WriteSpaces(spaces, 0);
        WriteByte(0x14);
    }
}

void TEncodeFormula::Unary() {
    struct TSign {
        uint8_t id;
        int spaces;
    };
    std::vector<TSign> signs;
    for (;;) {
        const size_t save = pos_;
        const int spaces = SkipSpaces();
        if (Kind() != ttAdd && Kind() != ttSub) {
            pos_ = save;
            break;
        }
        signs.push_back({uint8_t(Kind() == ttAdd ? 0x12 : 0x13), spaces});
        ++pos_;
    }
    Primary();
    for (auto it = signs.rbegin(); it != signs.rend(); ++it) {
        WriteSpaces(it->spaces, 0);
        WriteByte(it->id);
    }
}

void TEncodeFormula::Primary() {
    const int spaces = SkipSpaces();
    if (Kind() == ttParenL) {
        ++pos_;
        Comparison();
        const int inner = SkipSpaces();
        if (Kind() == ttParenR) ++pos_;
        else DoError(11, std::string());
        WriteSpaces(spaces, 2);
        WriteSpaces(inner, 4);
        WriteByte(0x15);
        return;
    }
    if (Kind() != ttNone) Operand(spaces);
}

void TEncodeFormula::Operand(int spaces) {
    const TBIFFTokenKind k = Kind();
    if (k == ttFunc) {
        EncodeFunction(spaces);
        return;
    }
    WriteSpaces(spaces, 0);
    switch (k) {
        case ttRef: case ttArea: case ttPath: case ttName: case ttNameX: case ttSheetName: case ttSheetNameX:
        case ttFile: {
            if (Encode3D() || EncodeReference()) return;
            const std::string& word = Text();
            const std::string upper = UnicodeUpperCase(word);
            if (k == ttName && (upper == trueWord_ || upper == falseWord_)) {
                const uint8_t b[2] = {0x1D, uint8_t(upper == trueWord_ ? 1 : 0)};
                Write(b, 2);
                ++pos_;
                return;
            }
            int index = -1;
            if (OnNameIndex) OnNameIndex(word, std::string(), index);
            if (index < 0) {
                DoError(7, word);
            } else {
                WriteByte(uint8_t(class_ + 0x03));
                Write16(uint16_t(index + 1));
                Write16(0);
            }
            ++pos_;
            return;
        }
        default: EncodeConstant();
    }
}

// A reference on another sheet, in another workbook or an external name; false (nothing
// written) when the tokens are no such form or the lookup does not know it.
bool TEncodeFormula::Encode3D() {
    int index = -1, externSheet = -1;
    const auto lookup = [&](const std::string& path, const std::string& file, bool sheet, const std::string& name,
                            const std::string& sheetName) {
        if (OnExternRef) OnExternRef(path, file, index, externSheet, sheet, name, sheetName);
        return externSheet >= 0;
    };
    const auto isRef = [](TBIFFTokenKind k) { return k == ttRef3d || k == ttArea3d || k == ttRefX || k == ttAreaX; };
    const TBIFFTokenKind k = Kind();
    if (k == ttSheetName && isRef(Kind(1))) {
        if (!lookup("", "", true, "", Text())) return false;
        WriteRef(Kind(1) == ttRef3d ? 0x1A : 0x1B, Text(1), externSheet);
        pos_ += 2;
        return true;
    }
    if (k == ttSheetName && Kind(1) == ttName) {  // a name of that sheet
        int name = -1;
        if (OnNameIndex) OnNameIndex(Text(1), Text(), name);
        if (name < 0) return false;
        WriteByte(uint8_t(class_ + 0x03));
        Write16(uint16_t(name + 1));
        Write16(0);
        pos_ += 2;
        return true;
    }
    if (k == ttPath && Kind(1) == ttNameX) {
        if (!lookup(Text(), "", false, Text(1), "")) return false;
        WriteByte(uint8_t(class_ + 0x19));
        Write16(uint16_t(externSheet));
        Write16(uint16_t(index + 1));
        Write16(0);
        pos_ += 2;
        return true;
    }
    // [path] [file] sheet ! reference: a sheet of another workbook.
    const size_t at = k == ttPath ? 1 : 0;
    if ((k == ttPath || k == ttFile) && Kind(at) == ttFile && Kind(at + 1) == ttSheetNameX && isRef(Kind(at + 2))) {
        const std::string path = at ? Text() : std::string();
        if (!lookup(path, Text(at), true, "", Text(at + 1))) return false;
        const TBIFFTokenKind ref = Kind(at + 2);
        WriteRef(ref == ttRefX || ref == ttRef3d ? 0x1A : 0x1B, Text(at + 2), externSheet);
        pos_ += at + 3;
        return true;
    }
    return false;
}

bool TEncodeFormula::EncodeReference() {
    if (Kind() != ttRef && Kind() != ttArea) return false;
    WriteRef(Kind() == ttRef ? 0x04 : 0x05, Text(), -1);
    ++pos_;
    return true;
}

// Row (16-bit) and column word: the column with bit 14 set when it is relative and bit 15
// when the row is relative.
void TEncodeFormula::WriteRef(uint8_t id, const std::string& text, int externSheet) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool c1Abs = false, r1Abs = false, c2Abs = false, r2Abs = false;
    const bool area = id == 0x05 || id == 0x1B;
    const bool ok = area ? AreaStrToColRowAbs(text, c1, r1, c2, r2, c1Abs, r1Abs, c2Abs, r2Abs)
                         : RefStrToColRowAbs(text, c1, r1, c1Abs, r1Abs);
    if (!ok) {
        DoError(16, text);
        return;
    }
    const auto word = [](int col, bool colAbs, bool rowAbs) {
        return uint16_t(col | (colAbs ? 0 : 0x4000) | (rowAbs ? 0 : 0x8000));
    };
    WriteByte(uint8_t(class_ + id));
    if (externSheet >= 0) Write16(uint16_t(externSheet));
    Write16(uint16_t(r1));
    if (area) Write16(uint16_t(r2));
    Write16(word(c1, c1Abs, r1Abs));
    if (area) Write16(word(c2, c2Abs, r2Abs));
}

void TEncodeFormula::EncodeConstant() {
    const TBIFFTokenKind k = Kind();
    const std::string& text = Text();
    ++pos_;
    if (k == ttString) {
        const std::u16string units = Utf8ToUtf16(text);
        if (units.size() >= 256) return DoError(6, std::string());
        if (units.empty()) {
            const uint8_t b[3] = {0x17, 0x00, 0x00};
            return Write(b, 3);
        }
        const uint8_t head[3] = {0x17, uint8_t(units.size()), 0x01};
        Write(head, 3);
        for (char16_t u : units) Write16(uint16_t(u));
        return;
    }
    if (k == ttError) {
        const uint8_t b[2] = {0x1C, ErrorCode(text)};
        return Write(b, 2);
    }
    double value = 0;
    if (!TryStrToFloat(text, value, settings_)) return DoError(1, text);
    if (value >= 0 && value <= 65535 && std::floor(value) == value) {
        WriteByte(0x1E);
        Write16(uint16_t(value));
        return;
    }
    uint8_t b[9] = {0x1F};
    std::memcpy(b + 1, &value, 8);
    Write(b, 9);
}

void TEncodeFormula::EncodeFunction(int spaces) {
    const std::string name = UnicodeUpperCase(Text());
    ++pos_;
    int id = -1;
    for (size_t i = 0; i < ExcelFunctions.size(); ++i)
        if (name == ExcelFunctions[i].Name) {
            id = int(i);
            break;
        }
    if (id < 0 || ExcelFunctions[size_t(id)].Min == 255) DoError(4, name);
    int count = 0;
    uint8_t argClass = 0;
    const size_t save = pos_;
    SkipSpaces();
    if (Kind() == ttParenR) {
        ++pos_;
    } else {
        pos_ = save;
        for (;;) {
            if (id >= 0 && count < 6 && ExcelFunctions[size_t(id)].Classes[size_t(count)] != 0)
                argClass = ExcelFunctions[size_t(id)].Classes[size_t(count)];
            const size_t start = pos_;
            SkipSpaces();
            if (Kind() == ttListSep || Kind() == ttParenR) {
                WriteByte(0x16);
            } else {
                pos_ = start;
                Expression(argClass);
            }
            ++count;
            SkipSpaces();
            if (Kind() == ttListSep) {
                ++pos_;
                const size_t after = pos_;
                SkipSpaces();
                const bool ended = Kind() == ttNone;
                pos_ = after;
                if (ended) {
                    DoError(3, std::string());
                    break;
                }
                continue;
            }
            if (Kind() == ttParenR) ++pos_;
            else if (Kind() != ttNone) DoError(2, Text());  // a missing ")" at the end is let pass
            break;
        }
    }
    class_ = 0x40;
    if (id < 0) return;
    const TExcelFunctions& f = ExcelFunctions[size_t(id)];
    WriteSpaces(spaces, 0);
    if (f.Min == f.Max) {
        if (count != f.Min) DoError(17, name);
        WriteByte(0x41);
        Write16(uint16_t(id));
    } else {
        const uint8_t b[2] = {0x42, uint8_t(count)};
        Write(b, 2);
        Write16(uint16_t(id));
    }
}
