// UFormulaHandler.h — the formula handler of one .xls workbook: it owns the BIFF formula
// encoder, the workbook's external references and its defined names (in NAME record order),
// and turns BIFF formula tokens into text and text into tokens with them. The workbook
// container creates one, the record reader fills its lists, and formula text of cells, names,
// validations and conditional formats is decoded through it.
// Sheet indexes here are positions in the workbook's sheet list in file order (every BOUNDSHEET,
// chart sheets included), as BIFF tokens and NAME records count them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UBIFFEncodeFormula.h"
#include "UBIFFFormulaDecoder.h"
#include "UExternalNames.h"
#include "UFormatSettings.h"
#include "UInternalNames.h"

class TFormulaHandler {
public:
    // `settings` gives the separators of decoded text and of text to encode; copied.
    explicit TFormulaHandler(const TFormatSettings& settings);
    TFormulaHandler(const TFormulaHandler&) = delete;
    TFormulaHandler& operator=(const TFormulaHandler&) = delete;

    // Empties the EXTERNSHEET and SUPBOOK lists, the defined names and the sheet list.
    void Clear();
    // The text of BIFF tokens (optionally behind the marker 0xFF or 0xFE, see
    // DecodeBIFFFormula) of a formula on sheet `sheetIndex` (-1: a workbook-level formula),
    // relative tokens counted from the cell (baseCol, baseRow). EXLSError for malformed tokens.
    std::string DecodeFormula(const uint8_t* ptgs, size_t length, int sheetIndex = -1, int baseCol = -1,
                              int baseRow = -1) const;
    // BIFF8 tokens of `text` in `buffer`; their length. Raises the encoder's errors.
    int EncodeFormula(const std::string& text, uint8_t tokenClass, size_t bufferSize, uint8_t* buffer);
    void SheetInserted(int index) { external_.SheetInserted(index); }

    // The index of the defined name (case ignored): the one of sheet `sheet` when a sheet is
    // named, else a workbook-level one first; -1 when none.
    int GetNameIndex(const std::string& name, const std::string& sheet = std::string()) const;
    // The encoder's lookup of sheets ("Sheet1" or "Sheet1:Sheet3"), external sheets and
    // external names; EXTERNSHEET index -1 when unknown.
    void GetExternRef(const std::string& path, const std::string& file, int& index, int& externSheet, bool sheetFlag,
                      const std::string& name, const std::string& sheetName);
    // The decoder's texts of names and sheet prefixes (see TBIFFNameKind).
    std::string GetNameText(TBIFFNameKind kind, int index, int value1, int value2, int nameIndex) const;

    TExternalNames& ExternalNames() { return external_; }
    const TExternalNames& ExternalNames() const { return external_; }
    TInternalNames& InternalNames() { return internal_; }
    // The link table of a sheet of a BIFF5/BIFF7 workbook (its own EXTERNSHEET records), made
    // on first use.
    TExternalNames& LocalNames(int sheetIndex) { return local_[sheetIndex]; }

    // The sheets in file order; positions of names and BIFF tokens count in this list.
    void SetSheetNames(std::vector<std::string> names) { sheetNames_ = std::move(names); }
    const std::vector<std::string>& SheetNames() const { return sheetNames_; }
    // The position of a sheet named so (case ignored), -1 when none.
    int SheetPosition(const std::string& name) const;
    // The name of the sheet at a position: from the list, else from OnSheetName; "" when none.
    std::string SheetName(int index) const;

    // The token layouts of the workbook's formulas, and the code page of BIFF5 texts.
    bool Biff8 = true;
    int CodePage = 0;

    // The container's lookups, used when the sheet list is empty: the index and count of sheets
    // of a name (-1 and 0 when unknown), and the name of a sheet index.
    std::function<int(const std::string& name, int& count)> OnFindSheet;
    std::function<std::string(int index)> OnSheetName;

private:
    std::string DefinedNameText(int nameIndex, int formulaSheet) const;
    std::string OwnSheetsPrefix(int first, int last) const;
    const TExternalNames& LinkTable(int formulaSheet) const;
    int FindSheet(const std::string& name, int& count) const;

    TFormatSettings settings_;
    TEncodeFormula encoder_;
    TExternalNames external_;
    TInternalNames internal_;
    std::map<int, TExternalNames> local_;
    std::vector<std::string> sheetNames_;
};
