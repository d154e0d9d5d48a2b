#include "URegistryHelpers.h"

#include "URegistryStore.h"

void WriteRegistryString(const std::string& key, const std::string& name, const std::string& value) {
    TRegistryStore::Default().WriteString(key, name, value);
}

std::string ReadRegistryString(const std::string& key, const std::string& name) {
    TRegistryStore& store = TRegistryStore::Default();
    std::string value;
    if (store.ReadString(key, name, value)) return value;
    store.WriteString(key, name, std::string());
    return std::string();
}

std::string GetRegistryString(const std::string& key, const std::string& name) {
    return ReadRegistryString(key, name);
}
