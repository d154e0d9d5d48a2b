// UCorvasse5.h — the workbook component: reads an .xls or .xlsx workbook from a file or a
// stream into its model and gives the worksheets with their cell getters. It owns the error
// manager, the class factory, the model manager and the formula services. The reader is
// chosen by the file's signature, not its name. A new component is an .xlsx workbook with one
// empty sheet; Version 6 makes it an .xls one from a template stored in the program.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "UFormatSettings.h"
#include "UXLSDrawingClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXLSSheetData.h"
#include "UXc12Manager.h"

class TBIFF5;
class TXLSDrawingSet;

class TStream;
class TXLSFormulaHandler;
class IFormulaNameResolver;

// The members the workbook base needs before it is built (it takes the manager).
class TCorvasse5Members {
protected:
    explicit TCorvasse5Members(const TFormatSettings& fs);
    ~TCorvasse5Members();
    TXLSErrorManager errorManager_;
    TXLSDrawingClassFactory classFactory_;
    std::unique_ptr<TXc12Manager> model_;
};

class TCorvasse5 : private TCorvasse5Members, public TXLSWorkbook {
public:
    // `fs` gives the texts of the getters (the locale's in the program, explicit in tests).
    // A new component holds one empty worksheet "Sheet1" and reports version 7.
    explicit TCorvasse5(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TCorvasse5() override;

    static constexpr const char* ComponentVersion = "5.20.46";

    const std::string& Filename() const { return model_->Filename(); }
    void SetFilename(const std::string& name) { model_->SetFilename(name); }
    // LoadFromFile with Filename.
    void Read() { LoadFromFile(Filename()); }
    // Loads by content: a zip package as .xlsx, a compound document (or a plain BIFF file
    // behind a compound signature) as .xls, anything else EFormatError "File is not an Excel
    // workbook"; an encrypted .xlsx package (a compound document holding "EncryptedPackage")
    // is EFormatError saying it is password-protected. The readers' and the file stream's
    // errors pass through.
    void LoadFromFile(const std::string& name);
    // With `detect`, a stream without the zip signature goes to the .xls reader. The stream is
    // read, never the file Filename names.
    void LoadFromStream(TStream& stream, bool detect = true);
    void LoadBiffFromStream(TStream& stream);
    // Empties the model and adds `sheetCount` (0..255) empty sheets.
    void Clear(int sheetCount);

    TExcelVersion Version() const { return model_->Version(); }
    // xvExcel97 makes the workbook a new .xls one with one empty sheet "Sheet1" (the stored
    // template), after warning 6003 when sheets with data are discarded; xvExcel2007 makes it
    // an .xlsx one again, keeping its sheets. The current version changes nothing.
    void SetVersion(TExcelVersion version);
    // Its LoadWarnings() are those of the last load.
    TXLSErrorManager& Errors() { return errorManager_; }
    TXLSFormulaHandler& Formulas() { return *formulas_; }
    // The drawings of the last .xls load (shapes, controls, embedded charts kept raw); null
    // after any other load or for a workbook older than BIFF8.
    TXLSDrawingSet* XLSDrawings() const { return xlsDrawings_.get(); }
    bool DirectRead() const { return model_->DirectRead; }
    void SetDirectRead(bool v) { model_->DirectRead = v; }
    // Called as each row of an .xlsx worksheet is stored (see TXc12Manager::OnRowRead).
    void SetOnRowRead(std::function<void(int sheetIndex, int row)> hook) { model_->OnRowRead = std::move(hook); }
    // Rows of plain values handed on instead of stored (see TXc12Manager::OnRowPassed).
    void SetOnRowPassed(std::function<void(int sheetIndex, int row, std::span<const TXLSPassedCell> cells)> hook) {
        model_->OnRowPassed = std::move(hook);
    }

private:
    class TNames;
    // True when the compound document holds an encrypted .xlsx package.
    static bool IsEncryptedPackage(const std::string& name);
    class TServices;
    void LoadBiff(std::istream* stream);
    void BeginLoad() {
        errorManager_.BeginLoad();
        model_->BeginLoad();
    }
    void AfterLoad();
    void PlaceXLSPictures();

    std::unique_ptr<TNames> names_;
    std::unique_ptr<TXLSFormulaHandler> formulas_;
    std::unique_ptr<TServices> services_;
    // The .xls container of the last .xls load, kept with the model it filled.
    std::unique_ptr<TBIFF5> biff_;
    std::unique_ptr<TXLSDrawingSet> xlsDrawings_;
};
