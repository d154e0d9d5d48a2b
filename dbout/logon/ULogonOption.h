// ULogonOption.h — the base of a logon's stored settings: the password (kept encrypted in every
// store), the logon history of a database kind in the registry, and INI logon sections.
#pragma once
#include <string>

#include "UObject.h"
#include "UStringList.h"

class TRegistryStore;

class TLogonOption : public TObject {
public:
    std::string Password;  // plain in memory
    bool SavePassword = false;
    // Whether the password text read last was stored encrypted.
    bool PasswordEncrypted = false;
    // The reason of the last failed Validate.
    std::string ErrorMessage;

    // The history key ("Software\Harrowell\DBFList").
    virtual std::string GetRegistryKey() const = 0;
    virtual bool Validate() = 0;
    virtual void LoadFromRegistry(const std::string& entryName);
    virtual void SaveToRegistry(const std::string& entryName);
    virtual void LoadFromIni(const std::string& fileName, const std::string& section);
    virtual void SaveToIni(const std::string& fileName, const std::string& section);
    virtual std::string GetTypeName() const = 0;
    // Reads the settings from name=value arguments.
    virtual void LoadFromStrings(const TStringList& arguments) = 0;
    // The settings as command-line arguments, each after a blank.
    virtual std::string GetCmdLineText() const = 0;
    virtual std::string GetDescription() const { return std::string(); }

    std::string GetEntryKey(const std::string& entryName) const;
    static std::string EncodeEntryName(const std::string& name);
    static std::string DecodeEntryName(const std::string& name);
    // The decoded names of the history's entries ("LastTime" left out); creates the key.
    void GetLogonHistory(TStringList& items);
    std::string GetLastServer(const std::string& role);
    void SetLastServer(const std::string& entryName, const std::string& role);

    // The registry the history lives in; the per-user store unless set (tests use their own).
    TRegistryStore& Registry() const;
    void SetRegistry(TRegistryStore* registry) { registry_ = registry; }

private:
    TRegistryStore* registry_ = nullptr;
};

// Registry values of the history written as 32-bit numbers 1 and 0.
bool ReadRegistryBool(TRegistryStore& registry, const std::string& key, const std::string& name,
                      bool defaultValue);
void WriteRegistryBool(TRegistryStore& registry, const std::string& key, const std::string& name,
                       bool value);
// A stored password: decrypted when flagged encrypted and not empty, else taken as it is.
std::string RecoverStoredPassword(const std::string& stored, bool encrypted);
