// Fuzz target of the formula layer: the first byte picks the input's use.
//   "T"  formula text to compile (the result decoded, relocated and decoded again)
//   "B"  BIFF8 tokens of an .xls file, decoded with a workbook's names and link table
//   "5"  the same with the BIFF5/BIFF7 token layouts
//   "E"  formula text for the BIFF8 encoder, its tokens decoded back
//   "L"  link-table records (a kind byte, a length byte, the data; repeated) and their texts
//   anything else: the rest as compiled tokens to decode and relocate.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UBIFFFormulaDecoder.h"
#include "UException.h"
#include "UFormulaHandler.h"
#include "UXLSErrorManager.h"
#include "UXLSFormulaHandler.h"
#include "UXLSFormulaNames.h"

namespace {

class TSheets : public IFormulaNameResolver {
public:
    int FindSheet(std::string_view name) const override { return name == "Sheet1" ? 0 : name == "Bob's" ? 1 : -1; }
    std::string SheetName(int index) const override { return index == 0 ? "Sheet1" : "Bob's"; }
};

// A workbook of two sheets that refers to itself, another book and an add-in, with two names.
void FillLinks(TFormulaHandler& h) {
    h.SetSheetNames({"Sheet1", "Bob's"});
    TExternalNames& x = h.ExternalNames();
    const uint8_t self[] = {2, 0, 0x01, 0x04};
    x.AddSupBook(self, sizeof self);
    const uint8_t book[] = {1, 0, 5, 0, 0, 1, 'b', '.', 'x', 's', 1, 0, 0, 'S'};
    x.AddSupBook(book, sizeof book);
    const uint8_t name[] = {0, 0, 0, 0, 0, 0, 1, 0, 'N', 2, 0, 0x1C, 0x17};
    x.AddExternName(name, sizeof name);
    const uint8_t sheets[] = {3, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0xFE, 0xFF, 0xFE, 0xFF};
    x.AddExternSheets(sheets, sizeof sheets);
    h.InternalNames().Add()->SetName("Rate");
    TInternalName* local = h.InternalNames().Add();
    local->SetName("Local");
    local->SheetIndex = 2;
}

void LinkRecords(const uint8_t* data, size_t size) {
    TExternalNames x;
    for (size_t at = 0; at + 2 <= size;) {
        const uint8_t kind = data[at];
        const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* p = data + at + 2;
        try {
            switch (kind % 5) {
                case 0: x.AddSupBook(p, n); break;
                case 1: x.AddExternSheets(p, n); break;
                case 2: x.AddExternName(p, n, kind & 0x10); break;
                case 3: x.AddCRN(kind >> 4, p, n); break;
                default: x.AddExternSheetBiff5(std::string(reinterpret_cast<const char*>(p), n), {"Sheet1"});
            }
        } catch (const Exception&) {
        }
        at += 2 + n;
    }
    for (int i = -1; i <= int(x.ExtSheets().size()); ++i)
        for (int name = -1; name <= 2; ++name) x.GetAsString(i, name);
    for (const auto& b : x.SupBooks()) b->GetDisplayName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    if (mode == 'B' || mode == '5' || mode == 'E') {
        TFormulaHandler biff(TFormatSettings::UsEnglish());
        FillLinks(biff);
        biff.Biff8 = mode != '5';
        std::vector<uint8_t> ptgs(data + 1, data + size);
        try {
            if (mode == 'E') {
                ptgs.assign(1024, 0);
                const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
                ptgs.resize(size_t(biff.EncodeFormula(text, 0, ptgs.size(), ptgs.data())));
            }
            biff.DecodeFormula(ptgs.data(), ptgs.size(), 0, 3, 4);
            BIFFFormulaExtraSize(ptgs.data(), ptgs.size() / 2, ptgs.data() + ptgs.size() / 2,
                                 ptgs.size() - ptgs.size() / 2, biff.Biff8);
        } catch (const Exception&) {
        }
        return 0;
    }
    if (mode == 'L') {
        LinkRecords(data + 1, size - 1);
        return 0;
    }
    TSheets sheets;
    TXLSErrorManager errors;
    TXLSFormulaHandler handler(errors, &sheets, TFormatSettings::UsEnglish());
    std::vector<uint8_t> ptgs;
    if (mode == 'T') {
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
