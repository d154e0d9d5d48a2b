// UQuillmoor.h — the product's application class: it converts Excel workbooks into DBF
// tables ("ExcelToDbf") and creates the one application object on first request.
#pragma once
#include "URavelsand.h"

class TQuillmoor : public TRavelsand {
public:
    TQuillmoor() = default;

    // The application object, created on the first call. Throws EAbort when it cannot be
    // built (the failure has been reported).
    static TQuillmoor* GetInstance();
    std::string ProductKey() const override { return "ExcelToDbf"; }
};
