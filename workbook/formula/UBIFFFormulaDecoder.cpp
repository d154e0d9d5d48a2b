// UBIFFFormulaDecoder.cpp — a stack of texts over BIFF tokens: operands push their text,
// operators and functions replace the texts they take by the joined text.
#include "UBIFFFormulaDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UCodePage.h"
#include "UFormat.h"
#include "UFormatSettings.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"
#include "UXLSFuncTables.h"
#include "UXc12Utils.h"

namespace {

// No spreadsheet program writes a formula text longer than 8,192 characters; twice that bounds
// the copying that hostile tokens (thousands of nested parentheses) could ask for.
constexpr size_t kMaxText = 16384;

const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};

const TFormatSettings& SettingsOf(const TBIFFDecodeOptions& o) {
    static const TFormatSettings us = TFormatSettings::UsEnglish();
    return o.Settings ? *o.Settings : us;
}

// 8-bit characters of BIFF5/BIFF7 texts in the workbook's code page.
std::string Text8(const uint8_t* p, size_t n, int codePage) {
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    if (codePage != 0) {
        try {
            return CodePageToUtf8(bytes, codePage);
        } catch (const Exception&) {
            // Bytes the code page does not map are widened instead.
        }
    }
    return ByteCharsToStr(bytes, n);
}

std::string Units16(const uint8_t* p, size_t n) {
    std::u16string w(n, u'\0');
    for (size_t i = 0; i < n; ++i) w[i] = char16_t(GetU16LE(p + 2 * i));
    return Utf16ToUtf8(w);
}

std::string Quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + "\"";
}

// The extra data behind the tokens, read in token order.
class TExtraReader {
public:
    TExtraReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Present() const { return data_ != nullptr; }
    size_t Position() const { return pos_; }
    const uint8_t* Take(size_t n) {
        if (!data_) throw EXLSError("Formula array constant has no values: the formula carries no extra data");
        if (n > size_ - pos_) throw EXLSError("Formula array constant runs past the formula's extra data");
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct TArrayText {
    std::string Text;
    bool Want = true;  // false: only walk the values
};

// One array constant: its column count (byte) and row count (16-bit), then the values row by
// row. BIFF8 stores both counts less one; BIFF5/BIFF7 store them as they are, 0 columns
// meaning 256. Printed as the library prints array constants everywhere: {1,2;3,4}.
void ArrayConstText(TExtraReader& extra, bool biff8, const TBIFFDecodeOptions& o, TArrayText& out) {
    const uint8_t* head = extra.Take(3);
    size_t cols = head[0], rows = GetU16LE(head + 1);
    if (biff8) ++cols, ++rows;
    else if (cols == 0) cols = 256;
    if (rows == 0) throw EXLSError("Formula array constant has no rows");
    const TFormatSettings& fs = SettingsOf(o);
    const std::string colSep(1, fs.DecimalSeparator == ',' ? '\\' : ',');
    std::string& s = out.Text;
    if (out.Want) s = "{";
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            const uint8_t type = *extra.Take(1);
            std::string item;
            switch (type) {
                case 0x00: extra.Take(8); break;
                case 0x01: item = FloatToStr(GetF64LE(extra.Take(8)), fs); break;
                case 0x02: {
                    if (biff8) {
                        const size_t n = GetU16LE(extra.Take(2));
                        const bool wide = *extra.Take(1) & 1;
                        const uint8_t* chars = extra.Take(wide ? 2 * n : n);
                        if (out.Want)
                            item = Quoted(wide ? Units16(chars, n)
                                               : ByteCharsToStr(std::string_view(reinterpret_cast<const char*>(chars), n), n));
                    } else {
                        const size_t n = *extra.Take(1);
                        const uint8_t* chars = extra.Take(n);
                        if (out.Want) item = Quoted(Text8(chars, n, o.CodePage));
                    }
                    break;
                }
                case 0x04: item = extra.Take(8)[0] ? "TRUE" : "FALSE"; break;
                case 0x10: item = BIFFErrorToText(extra.Take(8)[0]); break;
                default: throw EXLSError(Format("Bad element ID#%d in array", type));
            }
            if (!out.Want) continue;
            if (c) s += colSep;
            s += item;
            if (s.size() > kMaxText) throw EXLSError("Formula text is too long");
        }
        if (out.Want && r + 1 < rows) s += ';';
    }
    if (out.Want) s += '}';
}

// The cached cell ranges of a memory-area token: a count and the ranges (8 bytes each in BIFF8,
// 6 bytes below). Nothing of them is printed.
void SkipMemAreaExtra(TExtraReader& extra, bool biff8) {
    if (!extra.Present()) return;  // the ranges are a cache that some writers leave out
    const size_t n = GetU16LE(extra.Take(2));
    extra.Take(n * (biff8 ? 8 : 6));
}

// A cell position as a token stores it, with its relative flags.
struct TLoc {
    int Row = 0, Col = 0;
    bool RowRel = false, ColRel = false;
};

// BIFF8: 16-bit row, column word with bit 15 = row relative, bit 14 = column relative.
// BIFF5: row word with those flags in bits 15 and 14 and the row in bits 0-13, column byte.
TLoc ReadLoc(const uint8_t* row, const uint8_t* col, bool biff8) {
    TLoc l;
    if (biff8) {
        const uint16_t w = GetU16LE(col);
        l.Row = GetU16LE(row);
        l.Col = w & 0x3FFF;
        l.RowRel = w & 0x8000;
        l.ColRel = w & 0x4000;
    } else {
        const uint16_t w = GetU16LE(row);
        l.Row = w & 0x3FFF;
        l.Col = *col;
        l.RowRel = w & 0x8000;
        l.ColRel = w & 0x4000;
    }
    return l;
}

// The relative parts of a ptgRefN/ptgAreaN position are offsets from the base cell: a signed
// byte for the column, a signed row (16 bits in BIFF8, 14 below) for the row.
TLoc Resolve(TLoc l, int baseCol, int baseRow, bool biff8) {
    if (l.ColRel) l.Col = (std::max(baseCol, 0) + int8_t(l.Col & 0xFF)) & 0xFF;
    if (l.RowRel) {
        const int mask = biff8 ? 0xFFFF : 0x3FFF;
        const int offset = biff8 ? int16_t(l.Row) : ((l.Row & 0x2000) ? l.Row - 0x4000 : l.Row);
        l.Row = (std::max(baseRow, 0) + offset) & mask;
    }
    return l;
}

std::string LocText(const TLoc& l) { return ColRowToRefStrAbs(l.Col, l.Row, !l.ColRel, !l.RowRel); }

class TDecoder {
public:
    explicit TDecoder(const TBIFFDecodeOptions& o) : o_(o), biff8_(o.Biff8), sep_(1, SettingsOf(o).ListSeparator) {}
    std::string Run(const uint8_t* ptgs, size_t length);

private:
    void Push(std::string s) {
        if (s.size() > kMaxText) throw EXLSError("Formula text is too long");
        stack_.push_back(std::move(s));
    }
    std::string Pop() {
        std::string s = std::move(stack_.back());
        stack_.pop_back();
        return s;
    }
    // The pending spaces or line breaks in front of the next token's text.
    std::string Lead() {
        std::string s;
        s.swap(lead_);
        return s;
    }
    void Binary(const std::string& op);
    // A variable-argument call of a function the table names by its number takes its name
    // from its first argument (user-defined and add-in functions).
    void Function(const std::string& name, size_t count, bool variable);
    void Attribute(const uint8_t* p);
    void Extended(const uint8_t* p);
    std::string Prefix(int externSheet) const;
    std::string OwnSheets(int first, int last) const;
    std::string NameText(int nameIndex) const;
    std::string ExternName(int externSheet, int nameIndex) const;
    // Decodes one token; false when decoding stops.
    bool Token(const uint8_t* p, TExtraReader& extra);

    const TBIFFDecodeOptions& o_;
    const bool biff8_;
    const std::string sep_;
    std::vector<std::string> stack_;
    std::string lead_, open_, close_;
};

void TDecoder::Binary(const std::string& op) {
    if (stack_.size() < 2) {
        Push("<Val missing>");
        return;
    }
    const std::string r = Pop();
    std::string l = Pop();
    Push(l + Lead() + op + r);
}

// PopArguments: the count top texts in their order, joined by the argument separator.
void TDecoder::Function(const std::string& name, size_t count, bool variable) {
    if (stack_.size() < count) throw EXLSError("Function arguments missing");
    std::string fn = name;
    size_t first = stack_.size() - count;
    if (variable && !fn.empty() && fn[0] >= '0' && fn[0] <= '9' && count > 0) {
        fn = stack_[first];
        ++first;
    }
    std::string args;
    for (size_t i = first; i < stack_.size(); ++i) {
        if (i > first) args += sep_;
        args += stack_[i];
        if (args.size() > kMaxText) throw EXLSError("Formula text is too long");
    }
    stack_.resize(stack_.size() - count);
    Push(Lead() + fn + "(" + args + ")");
}

void TDecoder::Attribute(const uint8_t* p) {
    const uint8_t flags = p[1];
    if (flags & 0x10) {  // the SUM of a single argument
        if (stack_.empty()) Push("<Val missing>");
        else Push(Lead() + "SUM(" + Pop() + ")");
    } else if (flags & 0x40) {
        const char c = (p[2] & 1) ? '\n' : ' ';
        const std::string run(p[3], c);
        switch (p[2]) {
            case 0: case 1: lead_ += run; break;
            case 2: case 3: open_ += run; break;
            case 4: case 5: close_ += run; break;
            default: break;  // spaces before the formula's "=" are not part of its text
        }
    }
}

void TDecoder::Extended(const uint8_t* p) {
    const uint8_t selector = p[1];
    if (selector == 0x06 || selector == 0x07) {
        Push(Lead() + (o_.OnNameText ? o_.OnNameText(bnkExtended, o_.SheetIndex, GetU16LE(p + 2), p[4], -1)
                                     : std::string()));
        return;
    }
    static const uint8_t kSilent[] = {0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x1D};
    for (uint8_t s : kSilent)
        if (s == selector) return;
    Push(Format("Unknown eptg[%.2X]", selector));
}

std::string TDecoder::Prefix(int externSheet) const {
    return o_.OnNameText ? o_.OnNameText(bnkExternSheet, externSheet, o_.SheetIndex, 0, -1)
                         : std::string("[ExternSheet]!");
}

std::string TDecoder::OwnSheets(int first, int last) const {
    return o_.OnNameText ? o_.OnNameText(bnkOwnSheets, o_.SheetIndex, first, last, -1) : std::string("[ExternSheet]!");
}

std::string TDecoder::NameText(int nameIndex) const {
    return o_.OnNameText ? o_.OnNameText(bnkDefinedName, o_.SheetIndex, 0, 0, nameIndex) : std::string("[EXTERNNAME]");
}

std::string TDecoder::ExternName(int externSheet, int nameIndex) const {
    return o_.OnNameText ? o_.OnNameText(bnkExternSheet, externSheet, o_.SheetIndex, 0, nameIndex)
                         : Format("[EXTERNNAME %d]", externSheet);
}

bool TDecoder::Token(const uint8_t* p, TExtraReader& extra) {
    const uint8_t id = PtgToRefClass(p[0]);
    const int base = o_.BaseCol, baseRow = o_.BaseRow;
    switch (id) {
        case 0x0F: Binary(" "); break;  // intersection
        case 0x10: Binary(sep_); break;
        case 0x11: Binary(":"); break;
        case 0x12: case 0x13:
            if (stack_.empty()) Push("<Val missing>");
            else Push(Lead() + (id == 0x12 ? "+" : "-") + Pop());
            break;
        case 0x14:
            if (stack_.empty()) Push("<Val missing>");
            else Push(Pop() + Lead() + "%");
            break;
        case 0x15: {
            if (stack_.empty()) {
                Push("<Val missing>");
                break;
            }
            std::string open = open_.empty() ? Lead() : std::exchange(open_, std::string());
            lead_.clear();
            Push(open + "(" + Pop() + std::exchange(close_, std::string()) + ")");
            break;
        }
        case 0x16: Push(Lead()); break;
        case 0x17:
            if (biff8_) {
                const size_t n = p[1];
                Push(Lead() + Quoted((p[2] & 1) ? Units16(p + 3, n)
                                                : ByteCharsToStr(std::string_view(reinterpret_cast<const char*>(p + 3), n), n)));
            } else {
                Push(Lead() + Quoted(Text8(p + 2, p[1], o_.CodePage)));
            }
            break;
        case 0x18: Extended(p); break;
        case 0x19: Attribute(p); break;
        case 0x1C: Push(Lead() + BIFFErrorToText(p[1])); break;
        case 0x1D: Push(Lead() + (p[1] ? "TRUE" : "FALSE")); break;
        case 0x1E: Push(Lead() + std::to_string(GetU16LE(p + 1))); break;
        case 0x1F: Push(Lead() + FloatToStr(GetF64LE(p + 1), SettingsOf(o_))); break;
        case 0x20: {
            TArrayText a;
            ArrayConstText(extra, biff8_, o_, a);
            Push(Lead() + a.Text);
            break;
        }
        case 0x21: case 0x22: {
            const int fid = id == 0x21 ? GetU16LE(p + 1) : GetU16LE(p + 2) & 0x7FFF;
            if (fid >= int(ExcelFunctions.size())) throw EXLSError(Format("Unknown function id \"%d\"", fid));
            size_t count = p[1] & 0x7F;
            if (id == 0x21) {
                // The BIFF table gives some fixed functions (MID) a range; the data model's
                // table has their real count.
                const TXc12FuncData* r = XLSExcelFuncNames().Record(fid);
                count = r ? size_t(r->MinArgs) : ExcelFunctions[size_t(fid)].Min;
            }
            Function(ExcelFunctions[size_t(fid)].Name, count, id == 0x22);
            break;
        }
        case 0x23: Push(Lead() + NameText(GetU16LE(p + 1))); break;
        case 0x24: case 0x2C: {
            TLoc l = ReadLoc(p + 1, p + 3, biff8_);
            if (id == 0x2C) l = Resolve(l, base, baseRow, biff8_);
            Push(Lead() + LocText(l));
            break;
        }
        case 0x25: case 0x2D: {
            TLoc a = ReadLoc(p + 1, p + 5, biff8_);
            TLoc b = ReadLoc(p + 3, p + (biff8_ ? 7 : 6), biff8_);
            if (id == 0x2D) a = Resolve(a, base, baseRow, biff8_), b = Resolve(b, base, baseRow, biff8_);
            Push(Lead() + LocText(a) + ":" + LocText(b));
            break;
        }
        case 0x26: SkipMemAreaExtra(extra, biff8_); break;
        case 0x27: case 0x28: case 0x29: case 0x2E: case 0x2F: break;  // the sub-expression follows
        case 0x2A: case 0x2B: Push(Lead() + "#REF!"); break;
        case 0x39:
            if (biff8_) Push(Lead() + ExternName(GetU16LE(p + 1), GetU16LE(p + 3)));
            else Push(Lead() + ExternName(std::abs(int16_t(GetU16LE(p + 1))) - 1, GetU16LE(p + 11)));
            break;
        case 0x3A: case 0x3B: case 0x3C: case 0x3D: {
            std::string prefix;
            size_t at = 3;
            if (biff8_) {
                prefix = Prefix(GetU16LE(p + 1));
            } else {
                const int ixals = int16_t(GetU16LE(p + 1));
                prefix = ixals < 0 ? OwnSheets(GetU16LE(p + 11), GetU16LE(p + 13)) : Prefix(ixals - 1);
                at = 15;
            }
            std::string ref;
            if (id == 0x3C || id == 0x3D) {
                if (prefix == "#REF!") prefix.clear();  // a deleted sheet and no cell: one #REF!
                ref = "#REF!";
            } else if (id == 0x3A) {
                ref = LocText(ReadLoc(p + at, p + at + 2, biff8_));
            } else {
                ref = LocText(ReadLoc(p + at, p + at + 4, biff8_)) + ":" +
                      LocText(ReadLoc(p + at + 2, p + at + (biff8_ ? 6 : 5), biff8_));
            }
            Push(Lead() + prefix + ref);
            break;
        }
        default:
            if (id >= 0x03 && id <= 0x0E) {
                Binary(kBinary[id - 0x03]);
                break;
            }
            Push(Format("Unknown ptg[%.2X]", p[0]));
            return false;
    }
    return true;
}

std::string TDecoder::Run(const uint8_t* ptgs, size_t length) {
    size_t pos = 0, end = length;
    const uint8_t* extraData = nullptr;
    size_t extraSize = 0;
    if (length > 0 && ptgs[0] == 0xFF) {
        pos = 1;
    } else if (length > 0 && ptgs[0] == 0xFE) {
        if (length < 3) throw EXLSError("Formula extra-data marker is cut off");
        extraSize = GetU16LE(ptgs + 1);
        if (extraSize > length - 3) throw EXLSError("Formula extra data is longer than the formula");
        pos = 3;
        end = length - extraSize;
        extraData = ptgs + end;
    }
    TExtraReader extra(extraData, extraSize);
    while (pos < end) {
        const uint8_t* p = ptgs + pos;
        if (p[0] == 0x00) break;
        const size_t size = BIFFTokenSize(p, end - pos, biff8_);
        if (size == 0) {
            Push(Format("Unknown ptg[%.2X]", p[0]));
            break;
        }
        if (size > end - pos)
            throw EXLSError(Format("Formula token %.2X at byte %zu runs past the end of the formula", p[0], pos));
        if (!Token(p, extra)) break;
        pos += size;
    }
    return stack_.empty() ? std::string("[ERROR]") : stack_.back();
}

}  // namespace

size_t BIFFTokenSize(const uint8_t* p, size_t left, bool biff8) {
    const uint8_t id = PtgToRefClass(p[0]);
    const auto need = [&](size_t n) {
        if (n > left) throw EXLSError(Format("Formula token %.2X is cut off", p[0]));
    };
    switch (id) {
        case 0x01: case 0x02: return 5;
        case 0x17:
            if (!biff8) return need(2), 2 + size_t(p[1]);
            need(3);
            return 3 + size_t(p[1]) * ((p[2] & 1) ? 2 : 1);
        case 0x18:
            if (!biff8) return 0;
            need(2);
            switch (p[1]) {
                case 0x01: case 0x02: case 0x03: case 0x06: case 0x07:
                case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x1D: return 6;
                case 0x0A: case 0x0B: return 15;
                default: return 2;
            }
        case 0x19:
            need(4);
            return (p[1] & 0x04) ? 6 + 2 * size_t(GetU16LE(p + 2)) : 4;
        case 0x1C: case 0x1D: return 2;
        case 0x1E: return 3;
        case 0x1F: return 9;
        case 0x20: return 8;
        case 0x21: return 3;
        case 0x22: return 4;
        case 0x23: return biff8 ? 5 : 15;
        case 0x24: case 0x2A: case 0x2C: return biff8 ? 5 : 4;
        case 0x25: case 0x2B: case 0x2D: return biff8 ? 9 : 7;
        case 0x26: case 0x27: case 0x28: return 7;
        case 0x29: case 0x2E: case 0x2F: return 3;
        case 0x39: return biff8 ? 7 : 25;
        case 0x3A: case 0x3C: return biff8 ? 7 : 18;
        case 0x3B: case 0x3D: return biff8 ? 11 : 21;
        default: return id >= 0x03 && id <= 0x16 ? 1 : 0;
    }
}

std::string DecodeBIFFFormula(const uint8_t* ptgs, size_t length, const TBIFFDecodeOptions& options) {
    TDecoder decoder(options);
    return decoder.Run(ptgs, length);
}

size_t BIFFFormulaExtraSize(const uint8_t* ptgs, size_t length, const uint8_t* extra, size_t extraLength,
                            bool biff8) {
    TExtraReader reader(extra, extraLength);
    TBIFFDecodeOptions options;
    options.Biff8 = biff8;
    for (size_t pos = 0; pos < length;) {
        const uint8_t* p = ptgs + pos;
        const size_t size = BIFFTokenSize(p, length - pos, biff8);
        if (size == 0) throw EXLSError(Format("Unknown ptg[%.2X]", p[0]));
        if (size > length - pos)
            throw EXLSError(Format("Formula token %.2X at byte %zu runs past the end of the formula", p[0], pos));
        const uint8_t id = PtgToRefClass(p[0]);
        if (id == 0x20) {
            TArrayText walk;
            walk.Want = false;
            ArrayConstText(reader, biff8, options, walk);
        } else if (id == 0x26) {
            const size_t n = GetU16LE(reader.Take(2));
            reader.Take(n * (biff8 ? 8 : 6));
        }
        pos += size;
    }
    return reader.Position();
}
