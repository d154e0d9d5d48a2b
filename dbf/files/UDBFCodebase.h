// UDBFCodebase.h — Codebase tables: FoxPro 2 files whose records have no deletion byte (the
// fields start at record byte 0; the record length still counts one spare byte at the end)
// and whose memo references are right-aligned decimal numbers. The variant stays dfFoxPro2.
// A new table carries the mark "CB" in header bytes 30–31 so that detection tells it from a
// FoxPro 2 table with the same version byte (DetectTableFormat).
#pragma once
#include "UDBFFoxPro.h"

class TDBFCodebase : public TDBFFoxPro {
public:
    TDBFCodebase(const std::string& database, const std::string& tableName);

    void SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length) override;
    bool GetFieldNull(int fieldNo) override;

protected:
    void SetHeaderMemoFlag(bool hasMemo) override;
};

// The variant of a table file as its header and records show it: the version byte, and for
// the version byte 0x75 that FoxPro 2 and Codebase tables share, dfCodebase when the table
// has the Codebase mark or a record whose first byte is no deletion flag (' ' or '*').
// dfAuto for an unknown version byte. Throws EFileError when the file cannot be read.
TDBFFormat DetectTableFormat(const std::string& fileName);
