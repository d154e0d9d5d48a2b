// UXc12CellStyles.h — named cell styles ("Normal" is always there) and table styles with
// their elements.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXc12DXFs.h"

class TXc12CellStyle : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& v) { name_ = v; }
    int32_t GetBuiltinId() const { return builtinId_; }
    void SetBuiltinId(int32_t v) { builtinId_ = v; }
    bool GetCustomBuiltin() const { return customBuiltin_; }
    void SetCustomBuiltin(bool v) { customBuiltin_ = v; }
    bool GetHidden() const { return hidden_; }
    void SetHidden(bool v) { hidden_ = v; }
    int32_t GetLevel() const { return level_; }
    void SetLevel(int32_t v) { level_ = v; }
    // An XF of the style sheet's StyleXFs, or null.
    TXc12XF* GetXF() const { return xf_; }
    void SetXF(TXc12XF* v) { xf_ = v; }

    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;

private:
    int32_t builtinId_ = 0;
    bool customBuiltin_ = false;
    bool hidden_ = false;
    int32_t level_ = 0;
    std::string name_;
    TXc12XF* xf_ = nullptr;
};

class TXc12CellStyles : public TXLSStyleList<TXc12CellStyle> {
public:
    const char* ItemName() const override { return "Cell style"; }
    // "Normal", built-in id 0, no XF; locked.
    void AddDefaults() override;
    // The first style whose name equals `name` with ASCII letters folded; null when none.
    TXc12CellStyle* Find(const std::string& name) const;
    TXc12CellStyle* FindOrAdd(const std::string& name);
};

struct TXc12TableStyleElement {
    uint8_t Type = 255;  // 255: not set
    int32_t Size = 1;    // band size
    TXc12DXF* DXF = nullptr;
    void SetType(uint8_t v) { Type = v; }
    void SetSize(int32_t v) { Size = v; }
    void SetDXF(TXc12DXF* v) { DXF = v; }
    void Clear() { *this = TXc12TableStyleElement(); }
};

class TXc12TableStyleElements {
public:
    TXc12TableStyleElement* Add();
    int Count() const { return int(items_.size()); }
    TXc12TableStyleElement* Items(int index) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXc12TableStyleElement>> items_;
};

class TXc12TableStyle : public TXLSStyleObject {
public:
    explicit TXc12TableStyle(TXLSStyleObjectList* owner) : TXLSStyleObject(owner) { Clear(); }

    // No elements, empty name; applies to pivot tables and tables.
    void Clear();
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& v) { name_ = v; }
    bool GetPivot() const { return pivot_; }
    void SetPivot(bool v) { pivot_ = v; }
    bool GetTable() const { return table_; }
    void SetTable(bool v) { table_ = v; }
    TXc12TableStyleElements& GetElements() { return elements_; }

    // Table styles are never hashed or compared: both raise EXLSError("TODO").
    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;

private:
    std::string name_;
    bool pivot_ = true;
    bool table_ = true;
    TXc12TableStyleElements elements_;
};

class TXc12TableStyles : public TXLSStyleList<TXc12TableStyle> {
public:
    const char* ItemName() const override { return "Table style"; }
    void AddDefaults() override {}
    // Empties the list and the two default style names.
    void Reset() override;
    std::string DefaultTableStyle;
    std::string DefaultPivotStyle;
};
