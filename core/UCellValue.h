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

struct TCellValue;

// Where the text of a cell comes from when its reader left it to be made later.
class TCellTextSource {
public:
    virtual ~TCellTextSource() = default;
    // The text `cell` shows, from what the source left in it (its number, SourceCol and
    // SourceRow, which mean what the source made them mean).
    virtual std::string ShownText(const TCellValue& cell) const = 0;
};

// Which texts of number cells a writer takes: a number's text costs more to make than the
// rest of its way to a typed field.
enum TTextNeed : uint8_t {
    tnAlways,        // every cell's text
    tnUnlessDate,    // a number shown as a date goes as its serial, other numbers as texts
    tnUnlessNumber   // numbers and dates go as what they store
};

struct TCellValue {
    TCellKind Kind = ckShown;
    double Number = 0;      // ckNumber: the number; ckDate: the serial of the workbook's system
    bool Boolean = false;   // ckBoolean
    bool Date1904 = false;  // ckDate: serial 0 is 1904-01-01 (else 1899-12-30)
    // What the cell shows. A reader asked for less than every text (TextNeed) may leave it
    // empty for a number with Source set: Shown() then makes it.
    mutable std::string Text;
    // Set by the one who asks the reader for the cell; readers may ignore it.
    TTextNeed TextNeed = tnAlways;
    mutable const TCellTextSource* Source = nullptr;
    int SourceCol = 0, SourceRow = 0;  // for Source

    // A cell known only by its text; the text's buffer is reused.
    void SetShown(std::string_view text) {
        Kind = ckShown;
        Source = nullptr;
        Text.assign(text);
    }
    // The text the cell shows, made now where the reader left it for later.
    const std::string& Shown() const {
        if (Source) {
            Text = Source->ShownText(*this);
            Source = nullptr;
        }
        return Text;
    }
    // A number or date serial is at hand.
    bool HasNumber() const { return Kind == ckNumber || Kind == ckDate; }
};

// The date-time of a date cell's serial. In the 1900 system serials 1 to 59 are 1900-01-01 to
// 1900-02-28 (a day later than the date-time of the same number) and 60 is the spreadsheet's
// 1900-02-29, a day that never was: false for it, and for serials outside 0001-01-01 to
// 9999-12-31.
bool CellDateTime(const TCellValue& cell, TDateTime& result);
