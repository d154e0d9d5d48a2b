#include "UDrvConnection.h"

#include "UDrvCommand.h"
#include "UDrvTransaction.h"
#include "UStrUtils.h"

TDrvConnection::TDrvConnection() = default;

TDrvConnection::~TDrvConnection() = default;

bool TDrvConnection::SetProp(int, const TDacValue&) { return false; }

bool TDrvConnection::GetProp(int, TDacValue&) const { return false; }

const std::vector<TDacOption>& TDrvConnection::Options() const {
    static const std::vector<TDacOption> none;
    return none;
}

namespace {

const TDacOption* FindOption(const std::vector<TDacOption>& options, const std::string& name) {
    for (const auto& o : options)
        if (SameText(o.Name, name)) return &o;
    return nullptr;
}

}  // namespace

void TDrvConnection::SetSpecificOption(const std::string& name, const std::string& text) {
    const TDacOption* o = FindOption(Options(), name);
    if (!o) throw Exception("Unknown option: " + name);
    TDacValue value;
    const std::string t = Trim(text);
    switch (o->Kind) {
    case TDacOptionKind::Boolean:
        if (SameText(t, "True"))
            value = TDacValue::FromBool(true);
        else if (SameText(t, "False"))
            value = TDacValue::FromBool(false);
        else
            throw Exception("Invalid value of option " + o->Name + ": " + text);
        break;
    case TDacOptionKind::Integer: {
        int64_t n;
        if (!TryStrToInt64(t, n)) throw Exception("Invalid value of option " + o->Name + ": " + text);
        value = TDacValue::FromInt(n);
        break;
    }
    case TDacOptionKind::Text: value = TDacValue::FromString(text); break;
    }
    SetProp(o->PropId, value);
}

std::string TDrvConnection::GetSpecificOption(const std::string& name) const {
    const TDacOption* o = FindOption(Options(), name);
    if (!o) throw Exception("Unknown option: " + name);
    TDacValue value;
    if (!GetProp(o->PropId, value)) return std::string();
    return value.AsString();
}

TDrvTransaction& TDrvConnection::InternalTransaction() {
    if (!internalTransaction_) {
        internalTransaction_ = CreateTransaction();
        internalTransaction_->AddConnection(this);
    }
    return *internalTransaction_;
}

void TDrvConnection::ExecuteSQL(const std::string& sql) {
    auto command = CreateCommand();
    command->SetConnection(this);
    command->SetSQL(sql);
    command->ExecuteBatch(1, 0);
}
