// UInternalNames.cpp — the BIFF side's defined names.
#include "UInternalNames.h"

#include <algorithm>

#include "UBIFFUtils.h"
#include "UByteOrder.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"

namespace {

// The names of the built-in codes 0 to 13, as formulas and the file format spell them.
const char* const kBuiltIn[14] = {"Consolidate_Area", "Auto_Open",  "Auto_Close",      "Extract",
                                  "Database",         "Criteria",   "Print_Area",      "Print_Titles",
                                  "Recorder",         "Data_Form",  "Auto_Activate",   "Auto_Deactivate",
                                  "Sheet_Title",      "_FilterDatabase"};

std::string FlaggedText(const std::string& flagged) {
    if (flagged.empty()) return std::string();
    if (uint8_t(flagged[0]) == 1) return Utf16BytesToUtf8(std::string_view(flagged).substr(1));
    return ByteCharsToStr(std::string_view(flagged).substr(1), flagged.size() - 1);
}

}  // namespace

std::string TInternalName::GetName() const { return BuiltInCode() == 14 ? FlaggedText(NameBytes) : std::string(); }

int TInternalName::BuiltInCode() const {
    return NameBytes.size() == 2 && NameBytes[0] == 0 && uint8_t(NameBytes[1]) < 8 ? uint8_t(NameBytes[1]) : 14;
}

std::string TInternalName::DisplayName() const {
    if ((Options & 1) && NameBytes.size() == 2 && NameBytes[0] == 0) {
        const uint8_t code = uint8_t(NameBytes[1]);
        if (code < 14) return kBuiltIn[code];
    }
    return FlaggedText(NameBytes);
}

void TInternalName::SetName(const std::string& text) {
    std::string name = text;
    if (name.compare(0, 6, "_xlnm.") == 0) {
        name.erase(0, 6);
        Options |= 1;
    }
    if (name.empty()) throw EXLSError("Name is empty");
    const bool loading = owner_ && owner_->Loading();
    if (owner_ && !loading && owner_->Find(name) >= 0) throw EXLSError("There is allready an area named " + name);
    NameBytes.assign(1, char(1));
    for (char16_t u : Utf8ToUtf16(name)) AppendU16LE(NameBytes, u);
    if (owner_ && !loading) owner_->Sort();
}

void TInternalName::SetMacro(bool value) {
    if (value) Options |= 0x08;
    else Options &= uint16_t(~0x08);
}

TInternalName* TInternalNames::Add() {
    items_.push_back(std::make_unique<TInternalName>(this));
    return items_.back().get();
}

TInternalName& TInternalNames::GetItems(int index) const {
    if (index < 0 || index >= Count()) throw EXLSError("Defined name index out of range");
    return *items_[size_t(index)];
}

int TInternalNames::Find(const std::string& name) const {
    const std::string wanted = UnicodeUpperCase(name);
    for (size_t i = 0; i < items_.size(); ++i)
        if (UnicodeUpperCase(items_[i]->GetName()) == wanted) return int(i);
    return -1;
}

void TInternalNames::Delete(int index) {
    GetItems(index);
    items_.erase(items_.begin() + index);
    if (OnChange) OnChange(*this, -1);
}

TInternalName* TInternalNames::FindBuiltIn(int code, int sheetIndex) const {
    for (const auto& n : items_)
        if (n->NameBytes.size() >= 2 && uint8_t(n->NameBytes[1]) == code && n->SheetIndex == sheetIndex + 1)
            return n.get();
    return nullptr;
}

void TInternalNames::DeleteBuiltInExcept(int code, int sheetIndex, const TInternalName* except) {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TInternalName& n = *items_[i];
        if (&n != except && n.NameBytes.size() >= 2 && uint8_t(n.NameBytes[1]) == code && n.SheetIndex == sheetIndex) {
            Delete(int(i));
            return;
        }
    }
}

void TInternalNames::Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
}
