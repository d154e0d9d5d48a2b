#include "UDataTypeInfos.h"

#include <deque>
#include <mutex>
#include "UStrUtils.h"

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// A deque keeps the addresses of entries stable while others are added.
std::deque<TDataTypeInfo>& Infos() {
    static std::deque<TDataTypeInfo> infos;
    return infos;
}

}  // namespace

bool TDataTypeInfos::Register(int code, const std::string& name, bool hasLength, bool hasScale) {
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& i : Infos())
        if (i.Code == code) return false;
    Infos().push_back({code, name, hasLength, hasScale});
    return true;
}

const TDataTypeInfo* TDataTypeInfos::FindByCode(int code) {
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& i : Infos())
        if (i.Code == code) return &i;
    return nullptr;
}

const TDataTypeInfo* TDataTypeInfos::FindByName(const std::string& name, int first, int last) {
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& i : Infos())
        if (i.Code >= first && i.Code <= last && SameText(i.Name, name)) return &i;
    return nullptr;
}
