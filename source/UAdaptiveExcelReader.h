// UAdaptiveExcelReader.h — the workbook reader of the conversion: it owns an ADO object and a
// native object, tries the one that suits the machine first and falls back to the other when
// the open fails. An object that cannot work on this platform is never the fallback, so the
// first object's own reason reaches the caller.
#pragma once
#include <memory>

#include "UExcelReader.h"

class TAdaptiveExcelReader : public TExcelReader {
public:
    TAdaptiveExcelReader();
    // For tests: any two objects in the ADO and native roles.
    TAdaptiveExcelReader(std::unique_ptr<TExcelObject> adoObject, std::unique_ptr<TExcelObject> nativeObject);
    ~TAdaptiveExcelReader() override;

    TExcelObject& AdoObject() { return *adoObject_; }
    TExcelObject& NativeObject() { return *nativeObject_; }
    // True when Excel is recorded and the machine is 32-bit or Excel's architecture is the
    // program's.
    virtual bool UseAdoFirst();
    void OpenWorkbook(const std::string& fileName) override;

private:
    std::unique_ptr<TExcelObject> adoObject_, nativeObject_;
};
