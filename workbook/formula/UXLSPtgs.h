// UXLSPtgs.h — ids and sizes of the compiled formula tokens: the MS-XLS tokens the library
// steps over or writes, and its own tokens from 0x80 up (32-bit rows with bit 31 = "$",
// 16-bit columns with bit 15 = "$"). All numbers little-endian, rows and columns 0-based.
#pragma once
#include <cstdint>
#include <cstring>

#include "UByteOrder.h"

enum : uint8_t {
    // Binary operators + - * / ^ & < <= = >= > <>
    xptgAdd = 0x03, xptgSub, xptgMul, xptgDiv, xptgPower, xptgConcat, xptgLT, xptgLE, xptgEQ, xptgGE, xptgGT, xptgNE,
    xptgIsect = 0x0F,  // byte: number of spaces between the operands
    xptgUnion = 0x10,
    xptgRange = 0x11,
    xptgUPlus = 0x12,
    xptgUMinus = 0x13,
    xptgPercent = 0x14,
    xptgParen = 0x15,
    xptgMissArg97 = 0x16,
    xptgStr97 = 0x17,
    xptgAttr97 = 0x19,
    xptgErr = 0x1C,    // byte: error index 1 "#NULL!" .. 8 "#GETTING_DATA"
    xptgBool = 0x1D,   // byte: 0 or 1
    xptgInt97 = 0x1E,
    xptgNum = 0x1F,    // double
    xptgRef97 = 0x24,
    xptgArea97 = 0x25,
    xptgMemArea97 = 0x26,
    xptgMemErr97 = 0x27,
    xptgMemFunc97 = 0x29,
    xptgRefErr97 = 0x2A,
    xptgAreaErr97 = 0x2B,

    xptgArray = 0x80,       // uint16 columns, uint32 rows; the values precede it
    xptgFunc = 0x81,        // uint16 function id
    xptgFuncVar = 0x82,     // byte argument count, uint16 function id
    xptgName = 0x83,        // uint16 defined-name index, 0xFFFF unknown
    xptgRef = 0x84,         // uint32 row, uint16 column
    xptgArea = 0x86,        // uint32 row1, uint32 row2, uint16 col1, uint16 col2
    xptgRefErr = 0x87,
    xptgAreaErr = 0x88,
    xptgInt = 0x89,         // int32
    xptgStr = 0x8A,         // uint16 n, n UTF-16 units
    xptgSpace = 0xA0,       // byte: spaces in front of the next token's text
    xptgClosePar = 0xA1,    // encoder marker, never stored
    xptgRef1d = 0xA2,       // cell, byte sheet
    xptgRef2d = 0xA3,       // cell, byte sheet1, byte sheet2
    xptgXRef1d = 0xA4,      // cell, uint16 book, byte sheet
    xptgXRef2d = 0xA5,      // cell, uint16 book, byte sheet1, byte sheet2
    xptgArea1d = 0xA6,
    xptgArea2d = 0xA7,
    xptgXArea1d = 0xA8,
    xptgXArea2d = 0xA9,
    xptgErr3d = 0xB0,       // six free bytes, byte error index
    xptgRefErr2d = 0xB1,    // error index at byte 7
    xptgAreaErr1d = 0xB2,   // error index at byte 13
    xptgAreaErr2d = 0xB3,   // error index at byte 13
    xptgShared = 0xB8,      // uint16 column, uint32 row of a shared formula's master cell
    xptgSharedFmla = 0xB9,  // as 0xB8, the whole formula of a child cell
    xptgTable = 0xBA,       // data table TABLE(,)
    xptgArrayFmla = 0xBB,   // as 0xB8 for an array formula
    xptgTableRef = 0xBC,    // uint16 table, uint16 sheet, byte items, byte 0x86, area
    xptgTableCol = 0xBD,    // uint16 table, uint16 column, byte 0x86, area
    xptgTableSpecial = 0xBE,// byte item, byte flags, byte 0x86, area
    xptgListSep = 0xF0,     // encoder marker
    xptgMissArg = 0xF1,
    xptgFuncName = 0xF2,    // byte argument count, uint16 n, n UTF-16 units
};

// Size of a token by its id from its fixed size; 0 for ids without one (0x8A, 0xF2, the
// MS-XLS tokens of variable size and unknown ids).
uint8_t XLSPtgSize(uint8_t id);

// Absolute marks of the library's reference tokens.
constexpr uint32_t XLS_ROW_ABS = 0x80000000u;
constexpr uint16_t XLS_COL_ABS = 0x8000u;

