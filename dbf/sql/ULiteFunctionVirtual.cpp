#include "ULiteFunctionVirtual.h"

#include <algorithm>

#include "USQLiteConnection.h"
#include "USQLiteTypes.h"

namespace {

// The entry points SQLite calls. The description is the function's user data; a failure of
// the program's code becomes the statement's error text.
template <class F> void Guarded(sqlite3_context* ctx, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "Unknown error in a user function", -1);
    }
}

void ScalarEntry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* d = static_cast<TCustomLiteFunctionDesc*>(sqlite3_user_data(ctx));
    if (d) Guarded(ctx, [&] { d->DoFunc(ctx, argc, argv); });
}

void StepEntry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* d = static_cast<TCustomLiteFunctionDesc*>(sqlite3_user_data(ctx));
    if (d) Guarded(ctx, [&] { d->DoStep(ctx, argc, argv); });
}

void FinalEntry(sqlite3_context* ctx) {
    auto* d = static_cast<TCustomLiteFunctionDesc*>(sqlite3_user_data(ctx));
    if (d) Guarded(ctx, [&] { d->DoFinal(ctx); });
}

}  // namespace

TCustomLiteFunctionDesc::TCustomLiteFunctionDesc(TSQLiteConnection* connection, int argumentCount, std::string name)
    : connection_(connection), argumentCount_(argumentCount), name_(std::move(name)) {}

void TCustomLiteFunctionDesc::RegisterFunction() {
    if (!connection_ || !connection_->IsConnected()) return;
    const std::string name = connection_->EncodeText(name_);
    // A failed registration is left unreported, as the next connect registers again.
    if (IsScalar())
        connection_->API().sqlite3_create_function(connection_->Handle(), name.c_str(), argumentCount_, TextEncoding(),
                                                   this, ScalarEntry, nullptr, nullptr);
    else
        connection_->API().sqlite3_create_function(connection_->Handle(), name.c_str(), argumentCount_, TextEncoding(),
                                                   this, nullptr, StepEntry, FinalEntry);
}

void TCustomLiteFunctionDesc::UnregisterFunction() {
    if (!connection_ || !connection_->IsConnected()) return;
    const std::string name = connection_->EncodeText(name_);
    connection_->API().sqlite3_create_function(connection_->Handle(), name.c_str(), argumentCount_, TextEncoding(),
                                               nullptr, nullptr, nullptr, nullptr);
}

TLiteFunctionArgs TCustomLiteFunctionDesc::ReadArguments(int argc, sqlite3_value** argv) const {
    const TSQLite3API& api = connection_->API();
    TLiteFunctionArgs args;
    args.reserve(size_t(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (api.sqlite3_value_type(v)) {
        case SQLITE_INTEGER: args.push_back(TDacValue::FromInt(api.sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: args.push_back(TDacValue::FromFloat(api.sqlite3_value_double(v))); break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(api.sqlite3_value_text(v));
            std::string text(p ? p : "", size_t(api.sqlite3_value_bytes(v)));
            if (connection_->AnsiEncoding() && !connection_->UseUnicode()) text = connection_->DecodeText(text);
            args.push_back(TDacValue::FromString(text));
            break;
        }
        case SQLITE_BLOB: {
            const int n = api.sqlite3_value_bytes(v);
            const auto* p = static_cast<const char*>(api.sqlite3_value_blob(v));
            args.push_back(TDacValue::FromBytes(n > 0 && p ? std::string_view(p, size_t(n)) : std::string_view()));
            break;
        }
        case SQLITE_NULL: args.push_back(TDacValue::Null()); break;
        default: throw Exception("Unknown data type");
        }
    }
    return args;
}

void TCustomLiteFunctionDesc::SetResult(sqlite3_context* ctx, const TDacValue& result) const {
    const TSQLite3API& api = connection_->API();
    if (result.IsNull()) return api.sqlite3_result_null(ctx);
    const TDacDataType type = TSQLiteTypes::DataTypeOfValue(result);
    bool isDateTime = false;
    switch (TSQLiteTypes::StorageClassOf(type, isDateTime)) {
    case scInteger: return api.sqlite3_result_int64(ctx, result.AsInt64());
    case scFloat: return api.sqlite3_result_double(ctx, result.AsFloat());
    case scText: {
        const std::string text = isDateTime ? TSQLiteTypes::DateTimeToText(type, 0, result)
                                            : connection_->Types().ValueToText(result);
        return api.sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    case scBlob: {
        const std::string bytes = TSQLiteTypes::ValueToBytes(result);
        return api.sqlite3_result_blob(ctx, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case scNull: return api.sqlite3_result_null(ctx);
    }
    throw Exception("Unknown data type");
}

// ---------------------------------------------------------------------------------------

TLiteFunctionDesc::TLiteFunctionDesc(TSQLiteConnection* connection, TScalar scalar, int argumentCount, std::string name)
    : TCustomLiteFunctionDesc(connection, argumentCount, std::move(name)), scalar_(std::move(scalar)) {}

TLiteFunctionDesc::TLiteFunctionDesc(TSQLiteConnection* connection, TStep step, TFinal final, int argumentCount,
                                     std::string name)
    : TCustomLiteFunctionDesc(connection, argumentCount, std::move(name)), step_(std::move(step)),
      final_(std::move(final)) {}

void TLiteFunctionDesc::DoFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const TLiteFunctionArgs args = ReadArguments(argc, argv);
    SetResult(ctx, scalar_ ? scalar_(args) : TDacValue::Null());
}

void TLiteFunctionDesc::DoStep(sqlite3_context*, int argc, sqlite3_value** argv) {
    const TLiteFunctionArgs args = ReadArguments(argc, argv);
    if (step_) step_(args);
}

void TLiteFunctionDesc::DoFinal(sqlite3_context* ctx) { SetResult(ctx, final_ ? final_() : TDacValue::Null()); }

// ---------------------------------------------------------------------------------------

TSQLiteFunctionManager::~TSQLiteFunctionManager() {
    try {
        UnregisterAll();
    } catch (...) {
    }
}

std::unique_ptr<TCustomLiteFunctionDesc> TSQLiteFunctionManager::CreateFunctionDesc(const std::string& name,
                                                                                    int argumentCount,
                                                                                    TLiteFunctionDesc::TScalar scalar) {
    return std::make_unique<TLiteFunctionDesc>(connection_, std::move(scalar), argumentCount, name);
}

TCustomLiteFunctionDesc& TSQLiteFunctionManager::RegisterFunction(const std::string& name, int argumentCount,
                                                                  TLiteFunctionDesc::TScalar scalar) {
    return AddFunctionDesc(CreateFunctionDesc(name, argumentCount, std::move(scalar)));
}

TCustomLiteFunctionDesc& TSQLiteFunctionManager::AddFunctionDesc(std::unique_ptr<TCustomLiteFunctionDesc> desc) {
    if (TCustomLiteFunctionDesc* old = FindFunctionDesc(desc->FunctionName(), desc->ArgumentCount()))
        RemoveFunctionDesc(old);
    desc->RegisterFunction();
    descs_.push_back(std::move(desc));
    return *descs_.back();
}

void TSQLiteFunctionManager::RemoveFunctionDesc(TCustomLiteFunctionDesc* desc) {
    auto it = std::find_if(descs_.begin(), descs_.end(), [&](const auto& p) { return p.get() == desc; });
    if (it == descs_.end()) return;
    (*it)->UnregisterFunction();
    descs_.erase(it);
}

TCustomLiteFunctionDesc* TSQLiteFunctionManager::FindFunctionDesc(const std::string& name, int argumentCount) const {
    for (const auto& d : descs_)
        if (d->FunctionName() == name && d->ArgumentCount() == argumentCount) return d.get();
    return nullptr;
}

void TSQLiteFunctionManager::UnregisterAll() {
    if (connection_ && connection_->IsConnected())
        for (const auto& d : descs_) d->UnregisterFunction();
    descs_.clear();
}

void TSQLiteFunctionManager::RegisterAll() {
    for (const auto& d : descs_) d->RegisterFunction();
}
