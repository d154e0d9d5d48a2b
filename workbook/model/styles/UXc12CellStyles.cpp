#include "UXc12CellStyles.h"

#include "UByteOrder.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"

void TXc12CellStyle::CalcHash() {
    const std::u16string units = Utf8ToUtf16(name_);
    std::string bytes;
    for (char16_t u : units) AppendU16LE(bytes, u);
    uint32_t h = CalcCRC32(bytes.data(), bytes.size()) + uint32_t(customBuiltin_) + uint32_t(builtinId_) +
                 uint32_t(hidden_) + uint32_t(level_);
    h ^= xf_ ? uint32_t(xf_->Hash()) : 0;
    StoreHash(int32_t(h));
}

bool TXc12CellStyle::Equal(const TXLSStyleObject& other) const {
    const auto& o = static_cast<const TXc12CellStyle&>(other);
    if (builtinId_ != o.builtinId_ || customBuiltin_ != o.customBuiltin_ || hidden_ != o.hidden_ ||
        level_ != o.level_ || name_ != o.name_)
        return false;
    if (!xf_ || !o.xf_) return xf_ == o.xf_;
    return xf_->Equal(*o.xf_);
}

void TXc12CellStyles::AddDefaults() {
    TXc12CellStyle* s = Add();
    s->SetName("Normal");
    s->SetLocked(true);
}

TXc12CellStyle* TXc12CellStyles::Find(const std::string& name) const {
    const std::string key = LowerCase(name);
    for (int i = 0; i < Count(); ++i)
        if (LowerCase(Items(i)->GetName()) == key) return Items(i);
    return nullptr;
}

TXc12CellStyle* TXc12CellStyles::FindOrAdd(const std::string& name) {
    if (TXc12CellStyle* s = Find(name)) return s;
    TXc12CellStyle* s = Add();
    s->SetName(name);
    return s;
}

TXc12TableStyleElement* TXc12TableStyleElements::Add() {
    items_.push_back(std::make_unique<TXc12TableStyleElement>());
    return items_.back().get();
}

TXc12TableStyleElement* TXc12TableStyleElements::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("Table style element index %d is out of range (the list has %d)", index, Count()));
    return items_[size_t(index)].get();
}

void TXc12TableStyle::Clear() {
    elements_.Clear();
    name_.clear();
    pivot_ = table_ = true;
}

void TXc12TableStyle::CalcHash() { throw EXLSError("TODO"); }

bool TXc12TableStyle::Equal(const TXLSStyleObject&) const { throw EXLSError("TODO"); }

void TXc12TableStyles::Reset() {
    Clear();
    DefaultTableStyle.clear();
    DefaultPivotStyle.clear();
}
