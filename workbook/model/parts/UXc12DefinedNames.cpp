// UXc12DefinedNames.cpp — defined names, their lookups and their compiled forms.
#include "UXc12DefinedNames.h"

#include "UStrUtils.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"

// The position in this array is the code stored in BuiltIn, so reordering it changes what stored
// names mean and how Compile labels them.
const std::array<const char*, 8> BuiltInNames = {
    "_xlnm.Consolidate_Area", "_xlnm.Extract",     "_xlnm.Database",    "_xlnm.Criteria",
    "_xlnm.Print_Area",       "_xlnm.Print_Titles", "_xlnm.Sheet_Title", "_xlnm._FilterDatabase"};

TXc12DefinedName* TXc12DefinedNames::Add(const std::string& name, int localSheetId) {
    items_.push_back(CreateFactoryObject<TXc12DefinedName>(factory_, xcfkName, this));
    TXc12DefinedName* n = items_.back().get();
    n->Name = name;
    // A "_xlnm." prefix marks a built-in name: BuiltIn takes the index of the exact match, and
    // Name is cleared even when no entry matches, leaving BuiltIn at its default.
    if (name.compare(0, 6, "_xlnm.") == 0) {
        for (size_t k = 0; k < BuiltInNames.size(); ++k)
            if (name == BuiltInNames[k]) n->BuiltIn = uint8_t(k);
        n->Name.clear();
    }
    n->LocalSheetId = localSheetId;
    // The new name may be global, so the cached global map is marked stale and rebuilt by the next
    // Find.
    globalsValid_ = false;
    return n;
}

TXc12DefinedName* TXc12DefinedNames::AddBuiltIn(uint8_t kind, int localSheetId) {
    items_.push_back(CreateFactoryObject<TXc12DefinedName>(factory_, xcfkName, this));
    TXc12DefinedName* n = items_.back().get();
    n->BuiltIn = kind;
    n->LocalSheetId = localSheetId;
    return n;
}

// Linear scan; only names whose LocalSheetId equals sheetIndex take part, and the first
// case-insensitive match is returned.
int TXc12DefinedNames::FindLocal(std::string_view name, int sheetIndex) const {
    const std::string u = AnsiUpperCase(name);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->LocalSheetId == sheetIndex && AnsiUpperCase(items_[i]->Name) == u) return int(i);
    return -1;
}

// A name local to sheetIndex wins over a global one of the same text; a negative sheetIndex skips
// the local search.
int TXc12DefinedNames::Find(std::string_view name, int sheetIndex) {
    if (sheetIndex >= 0) {
        const int local = FindLocal(name, sheetIndex);
        if (local >= 0) return local;
    }
    if (!globalsValid_) {
        globals_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->LocalSheetId == -1) globals_.emplace(AnsiUpperCase(items_[i]->Name), int(i));
        globalsValid_ = true;
    }
    const auto it = globals_.find(AnsiUpperCase(name));
    return it == globals_.end() ? -1 : it->second;
}

void TXc12DefinedNames::Clear() {
    items_.clear();
    globals_.clear();
    globalsValid_ = false;
}

namespace {

TXLSFormulaServices* ServicesOf(const TXLSNames* names) {
    return names && names->Manager() ? names->Manager()->FormulaServices() : nullptr;
}

}  // namespace

void TXLSName::Compile() {
    TXLSFormulaServices* services = ServicesOf(owner_);
    // Ptgs are encoded from the text only when none exist yet. A failed or empty encoding, or a
    // thrown Exception, leaves the name uncompiled as a plain formula and raises a warning.
    if (Ptgs.empty()) {
        bool ok = false;
        if (services) {
            try {
                ok = services->EncodeFormula(ContentText(), LocalSheetId, Ptgs) && !Ptgs.empty();
            } catch (const Exception&) {
                ok = false;
            }
        }
        if (!ok) {
            Ptgs.clear();
            RefKind = xnrkFormula;
            if (owner_ && owner_->Manager() && owner_->Manager()->Errors()) {
                // A built-in with no name is labelled by its array entry, e.g. BuiltIn 4 gives
                // "_xlnm.Print_Area=" followed by the content.
                const std::string label = Name.empty() && BuiltIn < BuiltInNames.size() ? BuiltInNames[BuiltIn] : Name;
                owner_->Manager()->Errors()->Warning(label + "=" + ContentText(), XLSWARN_NAME_NOT_COMPILED);
            }
            return;
        }
    }
    // Without formula services the existing Ptgs cannot be classified, so RefKind is left
    // unchanged.
    if (!services) return;
    try {
        // A failure to classify the tokens falls back to xnrkFormula instead of propagating.
        RefKind = services->GetFormulaRefArea(Ptgs.data(), PtgsSize(), Ref);
    } catch (const Exception&) {
        RefKind = xnrkFormula;
    }
}

std::string TXLSName::GetContent() const {
    // An uncompiled name returns its text. Cell and area kinds are rebuilt from Ref, with the
    // sheet's quoted name or "#REF" when the sheet index is out of range.
    if (Ptgs.empty()) return ContentText();
    TXc12Manager* m = owner_ ? owner_->Manager() : nullptr;
    auto sheetName = [&]() -> std::string {
        if (!m || Ref.SheetIndex < 0 || Ref.SheetIndex >= m->Worksheets().Count()) return "#REF";
        return m->Worksheets().GetItems(Ref.SheetIndex)->GetQuotedName();
    };
    switch (RefKind) {
        case xnrkCell:
            return sheetName() + "!" + ColRowToRefStrAbs(Ref.Col1, Ref.Row1, Ref.Col1Abs, Ref.Row1Abs);
        case xnrkArea:
            return sheetName() + "!" +
                   AreaToRefStrAbs(Ref.Col1, Ref.Row1, Ref.Col2, Ref.Row2, Ref.Col1Abs, Ref.Row1Abs, Ref.Col2Abs,
                                   Ref.Row2Abs);
        case xnrkExternal:
            return "#REF!";
        // Every other kind is decoded from Ptgs, falling back to the stored text when services are
        // missing or decoding throws.
        default: {
            TXLSFormulaServices* services = ServicesOf(owner_);
            if (!services) return ContentText();
            try {
                return services->DecodeFormula(Ptgs.data(), PtgsSize(), LocalSheetId);
            } catch (const Exception&) {
                return ContentText();
            }
        }
    }
}

void TXLSNames::CompileAll() {
    // Names are compiled in list order; a failing name only warns, so the loop always reaches the
    // end.
    for (int i = 0; i < Count(); ++i) GetItems(i).Compile();
}
