#include "URttiUtil.h"

#include <map>
#include <mutex>

#include "ULog.h"

namespace {

struct TEntry {
    TRttiUtil::TCreator object;
    TRttiUtil::TComponentCreator component;
};

struct TRegistry {
    std::mutex lock;
    std::map<std::string, TEntry> classes;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// The entry of that exact name; logs and raises when there is none.
TEntry Find(const std::string& qualifiedName) {
    {
        TRegistry& r = Registry();
        std::lock_guard<std::mutex> guard(r.lock);
        const auto it = r.classes.find(qualifiedName);
        if (it != r.classes.end()) return it->second;
    }
    const std::string message = "Can not find class type: " + qualifiedName;
    TLog::GlobalLogger().Error(message);
    throw Exception(message);
}

}  // namespace

std::string TRttiUtil::QualifiedClassName(const std::string& className) {
    const std::string bare = !className.empty() && className[0] == 'T' ? className.substr(1) : className;
    return "U" + bare + "." + className;
}

void TRttiUtil::RegisterClass(const std::string& qualifiedName, TCreator creator) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes[qualifiedName] = TEntry{std::move(creator), nullptr};
}

void TRttiUtil::RegisterComponentClass(const std::string& qualifiedName, TComponentCreator creator) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    TComponentCreator make = creator;
    r.classes[qualifiedName] = TEntry{[make] { return std::unique_ptr<TObject>(make(nullptr).release()); },
                                      std::move(creator)};
}

void TRttiUtil::UnregisterClass(const std::string& qualifiedName) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.erase(qualifiedName);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.classes.count(qualifiedName) > 0;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
    return Find(qualifiedName).object();
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponent(const std::string& qualifiedName, TComponent* owner) {
    const TEntry entry = Find(qualifiedName);
    if (!entry.component) {
        // Made like any class, then found not to be a component.
        std::unique_ptr<TObject> made = entry.object();
        if (auto* component = dynamic_cast<TComponent*>(made.get())) {
            made.release();
            return std::unique_ptr<TComponent>(component);
        }
        throw EInvalidCast();
    }
    return entry.component(owner);
}
