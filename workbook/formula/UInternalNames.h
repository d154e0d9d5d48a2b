// UInternalNames.h — the defined names of an .xls workbook on the BIFF side, in the order of
// its NAME records (the order in which formula tokens count them): name, sheet, options and
// definition tokens. While the list is loading, names keep their file order and may repeat;
// afterwards a new name must be unique and the list stays sorted by name.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TInternalNames;

class TInternalName {
public:
    explicit TInternalName(TInternalNames* owner) : owner_(owner) {}

    // The text of a user-defined name; "" for a built-in one.
    std::string GetName() const;
    // The code of a built-in name stored as option byte 0 and one byte below 8; else 14.
    int BuiltInCode() const;
    // The text a formula shows for the name: a user name as it is, a built-in name by the
    // name of its code ("Print_Area", "_FilterDatabase", …).
    std::string DisplayName() const;
    // "_xlnm." in front makes a built-in name (option bit 0) of the rest. Throws "Name is empty"
    // for an empty rest and, once the list has loaded, "There is allready an area named " and
    // the name for a name the list has.
    void SetName(const std::string& text);
    void SetMacro(bool value);
    TInternalNames* Owner() const { return owner_; }

    uint16_t SheetIndex = 0;       // 0: the workbook; n: the n-th sheet (1-based)
    std::string NameBytes;         // flagged byte string; a built-in name: 0 and its code
    std::vector<uint8_t> Definition;  // BIFF formula tokens
    uint16_t Options = 0;          // bit 0 built-in, bit 3 macro

private:
    TInternalNames* owner_;
};

class TInternalNames {
public:
    // A new name at the end.
    TInternalName* Add();
    int Count() const { return int(items_.size()); }
    // Throws EXLSError for an index outside the list.
    TInternalName& GetItems(int index) const;
    // The first name equal to `name` ignoring case, -1 when none.
    int Find(const std::string& name) const;
    void Delete(int index);
    // The first name with built-in code `code` on sheet `sheetIndex` (0-based); null when none.
    TInternalName* FindBuiltIn(int code, int sheetIndex) const;
    void DeleteBuiltIn(int code, int sheetIndex) { DeleteBuiltInExcept(code, sheetIndex, nullptr); }
    // Deletes the first name other than `except` whose code is `code` and whose sheet index
    // field equals `sheetIndex` as given (not + 1).
    void DeleteBuiltInExcept(int code, int sheetIndex, const TInternalName* except);
    void Clear() { items_.clear(); }

    bool Loading() const { return loading_; }
    void SetLoading(bool value) { loading_ = value; }
    // Names sorted by their text, built-in names (empty text) first.
    void Sort();

    std::function<void(TInternalNames& list, int index)> OnChange;

private:
    std::vector<std::unique_ptr<TInternalName>> items_;
    bool loading_ = true;
};
