// UExternalNames.h — the external references of an .xls workbook: the supporting books
// (SUPBOOK: the own workbook, add-in functions or another workbook with its sheet names,
// external names and cached cells) and the EXTERNSHEET list whose entries the formula tokens
// point at. Filled by the record reader from untrusted record data (every field is checked
// against the record's length, EXLSError otherwise); read by formula decoding and encoding.
// Names of books, sheets and external names are kept as flagged byte strings (option byte 0:
// one byte a character, 1: UTF-16), as BIFFStrToFlaggedAnsi makes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One EXTERNSHEET entry. In the own workbook a first sheet of 0xFFFE stands for the workbook
// level and 0xFFFF for a deleted sheet; values from 0xF000 up never shift.
struct TExtSheetData {
    int32_t SupBook = 0;
    uint16_t FirstSheet = 0;
    uint16_t LastSheet = 0;
};

// Cached values of a row of cells in another workbook (a CRN record), kept as stored.
struct TDrvNValue {
    uint8_t FirstCol = 0, LastCol = 0;
    uint16_t Row = 0;
    std::vector<uint8_t> Values;
};

struct TSupBookSheet {
    std::string Name;  // flagged byte string
    std::vector<TDrvNValue> Values;
};

// One EXTERNNAME record: an external defined name, a DDE link or an OLE link.
class TExtName {
public:
    virtual ~TExtName() = default;
    // The whole EXTERNNAME record (id 0x0023, length, data) appended to `out`.
    virtual void WriteRecord(std::vector<uint8_t>& out) const = 0;
    // 0 defined name, 1 DDE link, 2 OLE link.
    virtual int GetKind() const = 0;
    std::string Text() const;

    uint16_t Options = 0;
    std::string Name;  // flagged byte string

protected:
    void AppendName(std::vector<uint8_t>& data) const;
};

class TExtNameName : public TExtName {
public:
    void WriteRecord(std::vector<uint8_t>& out) const override;
    int GetKind() const override { return 0; }
    std::vector<uint8_t> Definition;  // formula tokens
};

class TExtNameDDE : public TExtName {
public:
    void WriteRecord(std::vector<uint8_t>& out) const override;
    int GetKind() const override { return 1; }
};

class TExtNameOLE : public TExtName {
public:
    void WriteRecord(std::vector<uint8_t>& out) const override;
    int GetKind() const override { return 2; }
    uint32_t StorageId = 0;  // zero for names read from a file
};

constexpr uint16_t SUPBOOK_SELF = 0x0401;
constexpr uint16_t SUPBOOK_ADDIN = 0x3A01;

class TSupBook {
public:
    int SheetCount = 0;
    uint16_t Kind = 0;       // SUPBOOK_SELF, SUPBOOK_ADDIN or 0 (another workbook)
    std::string FileName;    // flagged byte string of the encoded file name
    std::vector<TSupBookSheet> Sheets;
    std::vector<std::unique_ptr<TExtName>> Names;

    // The file name as a path: C:\dir\Book.xls.
    std::string GetFileName() const;
    // The form a reference shows: C:\dir\[Book.xls] for a book with sheets; server|topic!
    // for a DDE link (no sheets, no encoded path).
    std::string GetDisplayName() const;
    // The text of sheet `index`, "" outside the list.
    std::string SheetName(int index) const;
    // True when the file name is an encoded path (it starts with the marker 1 or 2).
    bool IsEncodedPath() const;
};

class TExternalNames {
public:
    // Records of BIFF8 files.
    void AddSupBook(const uint8_t* data, size_t length);
    void AddExternSheets(const uint8_t* data, size_t length);
    // Appended to the last SUPBOOK; `biff8` false reads the BIFF5/BIFF7 layout (8-bit name in
    // `codePage`, 0: bytes widened, without option byte). EXLSError when no SUPBOOK (or BIFF5
    // EXTERNSHEET) came before.
    void AddExternName(const uint8_t* data, size_t length, bool biff8 = true, int codePage = 0);
    // A CRN of the XCT whose sheet index is `sheetIndex`: "No SUPBOOK for CRN" when there is no
    // SUPBOOK, "Invalid SUPBOOK Sheet Index" when the last one has no such sheet.
    void AddCRN(int sheetIndex, const uint8_t* data, size_t length);
    // A BIFF5/BIFF7 EXTERNSHEET record, its encoded document name given as text: one entry of
    // its own, with a SUPBOOK made from the name (the own workbook, add-in functions, or another
    // workbook's path, "[file]" and sheet). An own sheet is looked up by name in `ownSheets`
    // (the workbook's sheets in file order).
    void AddExternSheetBiff5(const std::string& encodedName, const std::vector<std::string>& ownSheets);

    // An entry for one sheet of the own workbook, added (with the own SUPBOOK when missing) when
    // there is none; its index.
    int FindOrAddSelfSheet(int sheetIndex, int sheetCount) { return FindOrAddSelfSheets(sheetIndex, sheetIndex, sheetCount); }
    // The same for the sheets `first` to `last`.
    int FindOrAddSelfSheets(int first, int last, int sheetCount);
    // True when the entry covers one sheet; false (and nothing set) for an index outside.
    bool GetSheetRange(int externSheet, int& first, int& last) const;
    // The entry's first sheet when it points at the own workbook, else -1 (also outside).
    int GetSelfSheetIndex(int externSheet) const;
    // The text of an external reference: with a negative name index the prefix of a 3-D
    // reference ("[Book.xls]Sheet1!", quoted where needed; "#REF!" when the sheet is missing);
    // with a name index n >= 1 the book and its external name n ("Book.xls!Name", an add-in
    // function's name alone, a DDE link as server|topic!item). "#REF!" for an index outside.
    std::string GetAsString(int externSheet, int nameIndex) const;

    // Lookups for the encoder, texts compared in upper case.
    bool FindExternName(const std::string& path, const std::string& file, int& nameIndex, int& externSheet,
                        const std::string& name) const;
    // The sheet of a book and an entry that covers it (appended when the book has none).
    bool FindExternSheet(const std::string& path, const std::string& file, int& sheetIndex, int& externSheet,
                         const std::string& sheetName);
    // 1 and the entry when a SUPBOOK shows path + file; else a new SUPBOOK and entry and 0.
    int FindOrAddExternSheet(const std::string& path, const std::string& file, int& supBook, int& externSheet,
                             const std::string& sheetName);
    void SheetInserted(int index);
    void Clear();

    const std::vector<TExtSheetData>& ExtSheets() const { return extSheets_; }
    const std::vector<std::unique_ptr<TSupBook>>& SupBooks() const { return supBooks_; }

private:
    const TSupBook* SupBookOf(int externSheet) const;
    int OwnSupBook();

    std::vector<TExtSheetData> extSheets_;
    std::vector<std::unique_ptr<TSupBook>> supBooks_;
};
