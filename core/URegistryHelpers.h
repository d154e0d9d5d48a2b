// URegistryHelpers.h — string values of the per-user registry store (HKEY_CURRENT_USER),
// key paths written with "\" as in "Software\Harrowell\Quillmoor".
#pragma once
#include <string>

// The product's own key.
inline constexpr const char* kProductRegistryKey = "Software\\Harrowell\\Quillmoor";

void WriteRegistryString(const std::string& key, const std::string& name, const std::string& value);
// The value; when it does not exist, an empty value of that name is written and the result
// is empty.
std::string ReadRegistryString(const std::string& key, const std::string& name);
// The same as ReadRegistryString (used by the version helpers).
std::string GetRegistryString(const std::string& key, const std::string& name);
