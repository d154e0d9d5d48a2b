// UXLSFormulaServices.h — the hook through which the model reaches the formula compiler, which
// lives in a library above it. The workbook component installs an implementation in the
// manager; without one every formula counts as not compiling (kept as text, with a warning).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The reference a compiled definition stands for (a defined name's target).
struct TXLSNameRef {
    int SheetIndex = -1;
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
    bool Col1Abs = false, Row1Abs = false, Col2Abs = false, Row2Abs = false;
};

// What the compiled form of a definition is.
enum TXLSNameRefKind : uint8_t { xnrkFormula = 0, xnrkCell = 1, xnrkArea = 2, xnrkExternal = 3 };

class TXLSFormulaServices {
public:
    virtual ~TXLSFormulaServices() = default;
    // Compiles formula text (without "=") for the sheet `sheetIndex` (-1: workbook level) into
    // tokens. False, with `ptgs` empty, when it does not compile; never throws for bad text.
    virtual bool EncodeFormula(const std::string& text, int sheetIndex, std::vector<uint8_t>& ptgs) = 0;
    // The formula text of compiled tokens.
    virtual std::string DecodeFormula(const uint8_t* ptgs, int size, int sheetIndex) = 0;
    // Classifies compiled tokens: one 3-D cell (kind 1) or area (kind 2) reference with its
    // target in `ref`, a reference into another workbook (3), anything else (0).
    virtual TXLSNameRefKind GetFormulaRefArea(const uint8_t* ptgs, int size, TXLSNameRef& ref) = 0;
};
