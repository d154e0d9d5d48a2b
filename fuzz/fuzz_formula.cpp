// Fuzz target of the formula layer: the first byte picks the input's use. "T": formula text
// to compile (and the result decoded, relocated and decoded again); anything else: the rest
// as compiled tokens to decode and relocate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UException.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"
#include "UXLSFormulaNames.h"

namespace {

class TSheets : public IFormulaNameResolver {
public:
    int FindSheet(std::string_view name) const override { return name == "Sheet1" ? 0 : name == "Bob's" ? 1 : -1; }
    std::string SheetName(int index) const override { return index == 0 ? "Sheet1" : "Bob's"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TSheets sheets;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, &sheets, TFormatSettings::UsEnglish());
    std::vector<uint8_t> ptgs;
    if (data[0] == 'T') {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        if (handler.EncodeFormula(text, ptgs, 0) == 0) return 0;
    } else {
        ptgs.assign(data + 1, data + size);
    }
    try {
        handler.DecodeFormula(nullptr, 0, 0, ptgs.data(), ptgs.size());
    } catch (const Exception&) {
    }
    try {
        TXLSFormulaHandler::RelocateFormula(ptgs.data(), ptgs.size(), 3, -2);
        handler.DecodeFormula(nullptr, 0, 1, ptgs.data(), ptgs.size());
    } catch (const Exception&) {
    }
    return 0;
}
