// URavelsandSessionObjectFactory.h — the product's session kinds: "ExcelToTable" (".xlf",
// 1-to-1) and "ExcelSetToTable" (".xln", N-to-1), their session-file settings, and the classes
// of the source type "Excel" and the destination type "Table" by role. The pages of these
// kinds come with the user interface; until then the page roles give nothing.
#pragma once
#include "USessionObjectFactory.h"

class TRavelsandSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    // The wizard pages of the product's kinds (none built yet); other pairs go to the base.
    std::unique_ptr<TObject> NewWizardDlg(const std::string& itemType, const std::string& pageKind) override;
    // "Table" has its own field map (none built yet); other types go to the base.
    std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& options) override;

protected:
    void RegisterExtensions() override;
    void RegisterSessionFileSettings() override;
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override;
};
