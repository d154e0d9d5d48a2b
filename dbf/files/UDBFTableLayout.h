// UDBFTableLayout.h — which DBF variant wrote a table file, and which variants read it
// correctly: the version byte, the size of the field descriptors, the field type letters,
// the memo file beside the table and the layout of its records decide together.
#pragma once
#include <cstdint>
#include <string>

#include "UDBFConsts.h"

// The kind of a memo file by its layout.
enum TDBFMemoKind { mkNone, mkDBaseIII, mkClipper, mkDBaseIV, mkFoxPro, mkHiPerSix };

// What a table file shows about its variant.
struct TDBFTableLayout {
    uint8_t Version = 0;
    bool Level7 = false;            // 48-byte field descriptors (dBase VII)
    std::string Letters;            // the field type letters, in order
    TDBFMemoKind Memo = mkNone;     // the memo file beside the table
    bool CodebaseRecords = false;   // records without a deletion byte (version byte 0x75 only)
    std::string ProductionIndex;    // "CDX" or "MDX" when the header marks one and it is there
};

// Reads the header, the field descriptors and the memo file's header of table file
// `fileName`. Throws "Invalid header size (%d): %s" for a file shorter than a header, and
// the file's open error.
TDBFTableLayout ReadTableLayout(const std::string& fileName);

// The variant that wrote a table of this layout: the first of the variants its version byte
// stands for that reads it correctly (dBase IV before dBase V, so the dBase IV table with F
// fields is dBase IV), else the first of them; dfAuto for an unknown version byte without
// fields.
TDBFFormat DetectVariant(const TDBFTableLayout& layout);

// Why `format` would not read a table of this layout correctly (another size of field
// descriptors, a Visual FoxPro header under another variant or a dBase header under Visual
// FoxPro, a memo file of another kind, a field type the variant does not have, records with
// or without a deletion byte); empty when it does.
std::string LayoutMismatch(const TDBFTableLayout& layout, TDBFFormat format);

// The memo file kind a variant writes.
TDBFMemoKind MemoKindOf(TDBFFormat format);
