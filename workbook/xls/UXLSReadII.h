// UXLSReadII.h — reads a whole .xls workbook record by record into the workbook model and the
// BIFF container: walks the globals and sheet substreams, decodes the global records (sheet
// list, shared strings, fonts, formats, cell formats, settings) and the cell records, and
// keeps every record no handler consumed in the current raw record storage.
// Rows and columns are 0-based as in the cell store.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXLSStream.h"

class TBIFF5;
class TXc12Manager;
class TXc12DataWorksheet;
class TXLSCellMMU;
class TRecordStorage;

class TXLSReadII {
public:
    explicit TXLSReadII(TBIFF5& container);
    ~TXLSReadII();
    TXLSReadII(const TXLSReadII&) = delete;
    TXLSReadII& operator=(const TXLSReadII&) = delete;

    // Reads the workbook from `source` (not owned), or from the container's file name when
    // null. Failures inside the record loop are raised as "Error on reading record # n, ID
    // Offs: POS", a carriage return and the cause.
    void Read(std::istream* source);
    // Records handled so far.
    int RecordCount() const { return recordCount_; }
    // The names of the workbook's sheets in file order (every BOUNDSHEET, chart sheets too).
    std::vector<std::string> SheetNames() const;

private:
    struct TSharedFormula {
        int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
        std::vector<uint8_t> Ptgs;
    };
    struct TSheetEntry {
        std::string Name;
        int Visibility = 0;
    };

    void RecordLoop();
    void OldWorksheetRoad(uint16_t firstBof);
    void Dispatch();
    void ReadData();
    // Reads the header and data of the next record into the buffer; false when it is not `id`.
    bool ReadNextIf(uint16_t id1, uint16_t id2 = 0xFFFF);
    void SkipSubstream();

    // Record fields, checked against the record's length.
    void Need(int bytes) const;
    uint8_t B(int at) const;
    uint16_t W(int at) const;
    uint32_t DW(int at) const;
    double F(int at) const;
    // 8-bit text of BIFF8 files (Latin-1) or of older files (their code page).
    std::string Text8(const uint8_t* p, size_t n) const;
    // Option byte at `at` then `count` characters.
    std::string UnicodeText(int at, int count) const;
    // Below BIFF8 `count` 8-bit characters at `at`; in BIFF8 the option byte at `at` first.
    std::string VersionText(int at, int count) const;
    int XFOf(int fileXF) const;

    // Global records.
    void RecBOF();
    void RecBoundSheet();
    void RecSST();
    void RecFont();
    void RecFontOld();
    void RecFormat();
    void RecFormatOld();
    void RecXF();
    void RecXFOld();
    void RecPalette();
    void RecName();
    void RecExternal();
    void RecXCT();
    int ModelSheetOf(int itab) const;
    // The formula handler's token layout, code page and sheet list, as read so far.
    void SyncFormulaNames();
    void RecWindow1();
    void RecWriteAccess();
    void RecCodePage();
    void RecFilePass();

    // Cell records.
    void StoreNumber(int col, int row, int xf, double value);
    void StoreText(int col, int row, int xf, const std::string& text);
    void StoreBoolean(int col, int row, int xf, bool value);
    void StoreErrorCode(int col, int row, int xf, uint8_t code);
    void RecBlank();
    void RecMulBlank();
    void RecNumber();
    void RecRK();
    void RecMulRK();
    void RecLabelSST();
    void RecLabel();
    void RecRString();
    void RecBoolErr();
    void RecBIFF2Cell();
    void RecFormula();
    void RecOldFormula();
    void RecRow();
    void RecColInfo();
    void RecDimensions();
    void Warn(const std::string& text);

    // The current storage's template step for the record in the buffer.
    void ToStorage();
    void ToStorage(uint16_t id, const uint8_t* data, int length);
    void PlaceMarker(uint16_t marker);

    TBIFF5& container_;
    TXc12Manager& manager_;
    std::unique_ptr<TXLSStream> stream_;
    std::vector<uint8_t> buffer_;
    TBIFFHeader header_;
    int recordCount_ = 0;
    int worksheetIndex_ = -1;
    int substreamPos_ = -1;
    bool inSubstream_ = false;
    std::vector<TSheetEntry> sheetNames_;
    std::vector<TSharedFormula> sharedFormulas_;
    std::vector<uint8_t> pendingArray_;
    TRecordStorage* storage_ = nullptr;
    bool keepRaw_ = false;
    bool inUserView_ = false;
    TXc12DataWorksheet* worksheet_ = nullptr;
    TXLSCellMMU* cells_ = nullptr;
    TExcelVersion version_ = xvNone;
    int codePage_ = 0;
    // BIFF2 to BIFF4 files.
    int oldFormatBase_ = 0;
    int oldFormatCount_ = 0;
    std::vector<std::string> oldFormats_;
    bool oldFormatsStored_ = false;
    std::vector<uint8_t> scratch_;  // the tokens of the formula cell being read
};
