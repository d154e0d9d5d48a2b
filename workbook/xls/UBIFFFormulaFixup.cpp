// UBIFFFormulaFixup.cpp — shared-formula token rewriting.
#include "UBIFFFormulaFixup.h"

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"

namespace {

// Token id reduced to its reference-class form.
uint8_t Reduced(uint8_t id) {
    if (id & 0x80) return id;
    if (id & 0x40) return uint8_t((id & 0x3F) | 0x20);
    return uint8_t(id & 0x3F);
}

// BIFF8: row word (relative when bit 15 of the column word), column word with its flags.
void FixCorner8(uint8_t* row, uint8_t* col, int baseRow, int baseCol) {
    const uint16_t colWord = GetU16LE(col);
    int c = colWord & 0xFF;
    if (colWord & 0x4000) c = (baseCol + int8_t(colWord & 0xFF)) & 0xFF;
    int r = GetU16LE(row);
    if (colWord & 0x8000) r = (baseRow + r) & 0xFFFF;
    PutU16LE(row, uint16_t(r));
    PutU16LE(col, uint16_t((colWord & 0xC000) | (c & 0x3FFF)));
}

// BIFF5: row word holds the flags (bit 15 row relative, bit 14 column relative), column byte.
void FixCorner5(uint8_t* row, uint8_t* col, int baseRow, int baseCol) {
    const uint16_t rowWord = GetU16LE(row);
    int r = rowWord & 0x3FFF;
    if (rowWord & 0x8000) {
        int offset = r & 0x2000 ? r - 0x4000 : r;  // 14-bit signed offset
        r = (baseRow + offset) & 0x3FFF;
    }
    if (rowWord & 0x4000) *col = uint8_t(baseCol + int8_t(*col));
    PutU16LE(row, uint16_t((rowWord & 0xC000) | r));
}

}  // namespace

void FixupSharedFormula(bool biff8, uint8_t* ptgs, int length, int baseRow, int baseCol) {
    int pos = 0;
    while (pos < length) {
        uint8_t* p = ptgs + pos;
        const int left = length - pos;
        auto need = [&](int n) {
            if (n > left) throw EFormatError(Format("Shared formula token %.2X runs past the formula", p[0]));
            return n;
        };
        const uint8_t id = Reduced(p[0]);
        int size = 0;
        switch (id) {
            case 0x02: size = 5; break;
            case 0x1F: size = 9; break;
            case 0x17:
                need(biff8 ? 3 : 2);
                if (biff8)
                    size = p[2] ? 3 + 2 * p[1] : 3 + p[1];
                else
                    size = 2 + p[1];
                break;
            case 0x19:
                need(4);
                size = p[1] == 0x04 ? 6 + 2 * GetU16LE(p + 2) : 4;
                break;
            case 0x1C: case 0x1D: size = 2; break;
            case 0x1E: case 0x21: case 0x38: size = 3; break;
            case 0x20: size = 8; break;
            case 0x22: size = 4; break;
            case 0x23: size = biff8 ? 5 : 15; break;
            case 0x24: case 0x2A: size = biff8 ? 5 : 4; break;
            case 0x25: case 0x2B: size = biff8 ? 9 : 7; break;
            // The memory tokens are followed by the tokens of their sub-expression, which are
            // walked (and fixed up) as ordinary tokens.
            case 0x26: case 0x27: case 0x28: size = 7; break;
            case 0x29: case 0x2E: case 0x2F: size = 3; break;
            case 0x2C:
                size = need(biff8 ? 5 : 4);
                if (biff8)
                    FixCorner8(p + 1, p + 3, baseRow, baseCol);
                else
                    FixCorner5(p + 1, p + 3, baseRow, baseCol);
                p[0] = uint8_t(p[0] - 8);
                break;
            case 0x2D:
                size = need(biff8 ? 9 : 7);
                if (biff8) {
                    FixCorner8(p + 1, p + 5, baseRow, baseCol);
                    FixCorner8(p + 3, p + 7, baseRow, baseCol);
                } else {
                    FixCorner5(p + 1, p + 5, baseRow, baseCol);
                    FixCorner5(p + 3, p + 6, baseRow, baseCol);
                }
                p[0] = uint8_t(p[0] - 8);
                break;
            case 0x39: size = biff8 ? 7 : 25; break;
            case 0x3A: case 0x3C: size = biff8 ? 7 : 17; break;
            case 0x3B: case 0x3D: size = biff8 ? 11 : 21; break;
            default:
                if (id >= 0x03 && id <= 0x16) {
                    size = 1;
                    break;
                }
                throw Exception(Format("Unknown ptg[%.2X] in Shared Formula", p[0]));
        }
        need(size);
        pos += size;
    }
}
