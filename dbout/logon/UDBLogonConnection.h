// UDBLogonConnection.h — the least a logon needs of a database connection: the settings it puts
// on and reads back, the provider's specific options as texts, and connect / disconnect. The
// database output's connection class implements it.
#pragma once
#include <string>

class IDBLogonConnection {
public:
    virtual ~IDBLogonConnection() = default;

    // Name of the provider ("DBF").
    virtual std::string ProviderName() const = 0;
    virtual std::string Server() const = 0;
    virtual void SetServer(const std::string& value) = 0;
    virtual int Port() const = 0;
    virtual void SetPort(int value) = 0;
    virtual std::string Database() const = 0;
    virtual void SetDatabase(const std::string& value) = 0;
    virtual std::string Username() const = 0;
    virtual void SetUsername(const std::string& value) = 0;
    virtual std::string Password() const = 0;
    virtual void SetPassword(const std::string& value) = 0;
    // Provider options by name, as texts ("True"/"False" for switches).
    virtual std::string SpecificOption(const std::string& name) const = 0;
    virtual void SetSpecificOption(const std::string& name, const std::string& value) = 0;

    // Opens the connection; throws Exception with the reason.
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
};
