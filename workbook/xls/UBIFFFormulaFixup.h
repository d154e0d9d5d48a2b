// UBIFFFormulaFixup.h — turns the tokens of a shared formula (SHRFMLA), whose references are
// relative to the cell that uses them, into the tokens of one cell of the shared range.
#pragma once
#include <cstdint>

// Rewrites `length` token bytes in place for the cell at (baseRow, baseCol): relative
// references (ids 0x2C/0x4C/0x6C) become references (0x24/0x44/0x64) and relative areas
// (0x2D/...) areas, with the relative parts resolved. `biff8` selects the BIFF8 token layout,
// else the BIFF5/BIFF7 one. Raises "Unknown ptg[%.2X] in Shared Formula" for a token it does
// not know and EFormatError for a token that runs past the end; the tokens before it are
// already rewritten then.
void FixupSharedFormula(bool biff8, uint8_t* ptgs, int length, int baseRow, int baseCol);
