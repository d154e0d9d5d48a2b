#include "UAdaptiveExcelReader.h"

#include "UAdoExcelObject.h"
#include "UFormat.h"
#include "ULog.h"
#include "UNativeExcelObject.h"
#include "USystemHelpers.h"

TAdaptiveExcelReader::TAdaptiveExcelReader()
    : TAdaptiveExcelReader(std::make_unique<TAdoExcelObject>(), std::make_unique<TNativeExcelObject>()) {}

TAdaptiveExcelReader::TAdaptiveExcelReader(std::unique_ptr<TExcelObject> adoObject,
                                           std::unique_ptr<TExcelObject> nativeObject)
    : adoObject_(std::move(adoObject)), nativeObject_(std::move(nativeObject)) {
    excelObject_ = adoObject_.get();
}

TAdaptiveExcelReader::~TAdaptiveExcelReader() {
    excelObject_ = nullptr;
}

bool TAdaptiveExcelReader::UseAdoFirst() {
    const std::string osArch = GetOSArch();
    const std::string appArch = GetProcessArch();
    const std::string excelArch = GetExcelArch();
    const std::string excelVersion = GetExcelVersion();
    TLog::GlobalLogger().Debug(Format("OSArch: %s, AppArch: %s, ExcelArch: %s, ExcelVersion: %s. ", osArch.c_str(),
                                      appArch.c_str(), excelArch.c_str(), excelVersion.c_str()));
    return !excelVersion.empty() && (osArch == "x86" || appArch == excelArch);
}

void TAdaptiveExcelReader::OpenWorkbook(const std::string& fileName) {
    TLogger& log = TLog::GlobalLogger();
    const bool adoFirst = UseAdoFirst() && adoObject_->IsAvailable();
    TExcelObject* first = adoFirst ? adoObject_.get() : nativeObject_.get();
    TExcelObject* second = adoFirst ? nativeObject_.get() : adoObject_.get();
    log.Debug(adoFirst ? "Use AdoExcelObject" : "Use NativeExcelObject");
    excelObject_ = first;
    try {
        first->Open(fileName);
        return;
    } catch (const std::exception& e) {
        log.Debug(e.what());
        if (!second->IsAvailable()) throw;
    }
    log.Debug(adoFirst ? "AdoExcelObject failed, try NativeExcelObject."
                       : "NativeExcelObject failed, try AdoExcelObject.");
    excelObject_ = second;
    second->Open(fileName);
}
