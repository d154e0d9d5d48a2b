// UCellValue.h — one cell on its way from a data reader to a data writer: what it stores (a
// number, a date serial, a boolean, a text, an error or nothing) beside the text it shows.
// Readers that know only texts hand over the text alone (ckShown); writers of text take the
// text, writers of typed fields take the stored value where there is one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "UDateTime.h"

enum TCellKind : uint8_t {
    ckShown,    // only the text is known
    ckEmpty,    // nothing: a blank cell, or a formula whose file held no result
    ckNumber,
    ckDate,     // a number shown as a date or time: Number is the serial
    ckBoolean,
    ckText,
    ckError     // Text is the error's text
};

struct TCellValue {
    TCellKind Kind = ckShown;
    double Number = 0;      // ckNumber: the number; ckDate: the serial of the workbook's system
    bool Boolean = false;   // ckBoolean
    bool Date1904 = false;  // ckDate: serial 0 is 1904-01-01 (else 1899-12-30)
    std::string Text;       // what the cell shows

    // A cell known only by its text; the text's buffer is reused.
    void SetShown(std::string_view text) {
        Kind = ckShown;
        Text.assign(text);
    }
    // A number or date serial is at hand.
    bool HasNumber() const { return Kind == ckNumber || Kind == ckDate; }
};

// The date-time of a date cell's serial. In the 1900 system serials 1 to 59 are 1900-01-01 to
// 1900-02-28 (a day later than the date-time of the same number) and 60 is the spreadsheet's
// 1900-02-29, a day that never was: false for it, and for serials outside 0001-01-01 to
// 9999-12-31.
bool CellDateTime(const TCellValue& cell, TDateTime& result);
