#include "UDrvCommand.h"

#include "UException.h"
#include "UStrUtils.h"

const TDacValue& TParamDesc::Value(size_t row) const {
    static const TDacValue empty;
    return row < values_.size() ? values_[row] : empty;
}

void TParamDesc::SetValue(size_t row, const TDacValue& value) { ValueAt(row) = value; }

TDacValue& TParamDesc::ValueAt(size_t row) {
    if (row >= values_.size()) values_.resize(row + 1);
    return values_[row];
}

TParamDesc& TParamDescs::Add(std::string name) {
    items_.push_back(std::make_unique<TParamDesc>(std::move(name)));
    return *items_.back();
}

TParamDesc* TParamDescs::Find(const std::string& name) const {
    for (const auto& p : items_)
        if (SameText(p->Name(), name)) return p.get();
    return nullptr;
}

TParamDesc& TParamDescs::ParamByName(const std::string& name) const {
    if (TParamDesc* p = Find(name)) return *p;
    throw Exception("Parameter " + name + " not found");
}

TDrvCommand::TDrvCommand() = default;

TDrvCommand::~TDrvCommand() = default;

void TDrvCommand::SetSQL(const std::string& text) {
    if (IsPrepared()) Unprepare();
    userSQL_ = text;
    if (paramCheck_) params_.Clear();
    sql_ = ParseSQL(text, paramCheck_ ? &params_ : nullptr);
    commandType_ = TCommandType::Unknown;
}

std::string TDrvCommand::ParseSQL(const std::string& text, TParamDescs*) {
    paramPlaces_.clear();
    return text;
}

bool TDrvCommand::SetProp(int, const TDacValue&) { return false; }

bool TDrvCommand::GetProp(int id, TDacValue& value) const {
    if (id == prRowsAffected) {
        value = TDacValue::FromInt(rowsAffected_);
        return true;
    }
    return false;
}
