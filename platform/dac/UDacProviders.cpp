#include "UDacProviders.h"

#include <algorithm>
#include <mutex>
#include "UDrvConnection.h"
#include "UException.h"
#include "UStrUtils.h"

namespace {

struct TEntry {
    std::string Name;
    TConnectionFactory Factory;
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::vector<TEntry>& Entries() {
    static std::vector<TEntry> entries;
    return entries;
}

}  // namespace

void TDacProviders::Register(const std::string& name, TConnectionFactory factory) {
    std::lock_guard<std::mutex> guard(Lock());
    for (auto& e : Entries())
        if (SameText(e.Name, name)) {
            e.Factory = std::move(factory);
            return;
        }
    Entries().push_back({name, std::move(factory)});
}

void TDacProviders::Unregister(const std::string& name) {
    std::lock_guard<std::mutex> guard(Lock());
    auto& v = Entries();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const TEntry& e) { return SameText(e.Name, name); }), v.end());
}

bool TDacProviders::IsRegistered(const std::string& name) {
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& e : Entries())
        if (SameText(e.Name, name)) return true;
    return false;
}

std::unique_ptr<TDrvConnection> TDacProviders::CreateConnection(const std::string& name) {
    TConnectionFactory factory;
    {
        std::lock_guard<std::mutex> guard(Lock());
        for (const auto& e : Entries())
            if (SameText(e.Name, name)) factory = e.Factory;
    }
    if (!factory) throw Exception("Provider " + name + " is not registered");
    return factory();
}

std::vector<std::string> TDacProviders::Names() {
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<std::string> names;
    for (const auto& e : Entries()) names.push_back(e.Name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return names;
}
