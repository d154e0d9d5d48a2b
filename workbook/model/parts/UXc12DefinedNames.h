// UXc12DefinedNames.h — a workbook's defined names (named ranges, print areas, filter ranges,
// named formulas). The readers add them; after a load each definition is compiled once
// through the formula services. A definition that does not compile is kept as its text and
// reported as a warning; it never fails a load.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "UXLSClassFactory.h"
#include "UXLSFormulaServices.h"

class TXc12Manager;
class TXLSNames;

// Built-in kinds; the names that stand for them in a file are BuiltInNames.
enum TXc12BuiltInName : uint8_t {
    bnConsolidateArea, bnExtract, bnDatabase, bnCriteria, bnPrintArea, bnPrintTitles, bnSheetTitle,
    bnFilterDatabase, bnNone
};
extern const std::array<const char*, 8> BuiltInNames;

class TXc12DefinedName : public TXc12Data {
public:
    // The definition as formula text (without "=").
    virtual std::string GetContent() const { return content_; }
    void SetContent(const std::string& v) { content_ = v; }
    // The stored text, whatever the compiled form says.
    const std::string& ContentText() const { return content_; }

    std::string Name;  // empty for a built-in name
    std::string Comment, CustomMenu, Description, Help, StatusBar;
    int32_t LocalSheetId = -1;
    bool Hidden = false, Function = false, VbProcedure = false, Xlm = false;
    int32_t FunctionGroupId = 0;
    std::string ShortcutKey;
    bool PublishToServer = false, WorkbookParameter = false;
    uint8_t BuiltIn = bnNone;
    TXLSNameRefKind RefKind = xnrkFormula;
    TXLSNameRef Ref;
    uint8_t OtherBuiltIn = 0;
    std::vector<uint8_t> Ptgs;  // compiled definition; empty until compiled
    int32_t PtgsSize() const { return int32_t(Ptgs.size()); }

private:
    std::string content_;
};

class TXc12DefinedNames : public TXc12Data {
public:
    explicit TXc12DefinedNames(TXLSClassFactory* factory) : factory_(factory) {}
    // A new entry from the class factory (object kind 1) with that name and sheet index
    // ("_xlnm." names become built-in kinds with an empty name).
    TXc12DefinedName* Add(const std::string& name, int localSheetId);
    // A new built-in entry with an empty name.
    TXc12DefinedName* AddBuiltIn(uint8_t kind, int localSheetId);
    // The entry of that name (case ignored) local to the sheet; -1 when none.
    int FindLocal(std::string_view name, int sheetIndex) const;
    // A name local to the sheet (sheetIndex >= 0) first, then the global one; -1 when none.
    int Find(std::string_view name, int sheetIndex);
    int Count() const { return int(items_.size()); }
    TXc12DefinedName& GetItems(int i) const { return *items_.at(size_t(i)); }
    void Clear();

protected:
    std::vector<std::unique_ptr<TXc12DefinedName>> items_;

private:
    TXLSClassFactory* factory_;
    std::unordered_map<std::string, int> globals_;
    bool globalsValid_ = false;
};

// The API's name (class factory kind 1).
class TXLSName : public TXc12DefinedName {
public:
    explicit TXLSName(TXLSNames* owner) : owner_(owner) {}
    // Compiles the definition when not compiled yet and classifies it. A definition that does
    // not compile (or no formula services) keeps its text and gives warning 3012.
    void Compile();
    // From the compiled form: a decoded formula, a sheet-qualified cell or area, or "#REF!"
    // for a reference into another workbook; the stored text when not compiled.
    std::string GetContent() const override;
    TXLSNames* Owner() const { return owner_; }

private:
    TXLSNames* owner_;
};

// The API's name list (class factory kind 0).
class TXLSNames : public TXc12DefinedNames {
public:
    TXLSNames(TXLSClassFactory* factory, TXc12Manager* manager) : TXc12DefinedNames(factory), manager_(manager) {}
    void CompileAll();
    TXLSName& GetItems(int i) const { return static_cast<TXLSName&>(TXc12DefinedNames::GetItems(i)); }
    TXc12Manager* Manager() const { return manager_; }

private:
    TXc12Manager* manager_;
};
