// fuzz_xlsreader.cpp — the whole .xls reader over arbitrary bytes: the record loop, the global
// and cell records into a workbook model, and the container's sheets.
#include <cstdint>
#include <sstream>
#include <string>

#include "UBIFF5.h"
#include "UException.h"
#include "UFormatSettings.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXc12Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLSClassFactoryImpl factory;
    TXLSErrorManager errors;
    TXc12Manager manager(&factory, &errors, TFormatSettings::UsEnglish());
    factory.SetManager(&manager);
    manager.CreateMembers();
    TBIFF5 biff(&manager);
    try {
        std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
        biff.SetFilename("fuzz.xls");
        biff.LoadFromStream(&source);
    } catch (const Exception&) {
    }
    return 0;
}
