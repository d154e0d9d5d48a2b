// UDacConnection.h — a database connection as the logon sees it: the provider's driver
// connection, made when the object is made and kept for its whole life (so readers, writers and
// table structures may hold it), with the logon settings laid onto it on Connect.
#pragma once
#include <memory>
#include <string>

#include "UDBLogonConnection.h"

class TDrvConnection;

class TDacConnection : public IDBLogonConnection {
public:
    // Throws "Provider NAME is not registered" for an unknown provider.
    explicit TDacConnection(const std::string& providerName);
    ~TDacConnection() override;

    TDrvConnection& Driver() const { return *driver_; }

    std::string ProviderName() const override { return providerName_; }
    std::string Server() const override { return server_; }
    void SetServer(const std::string& value) override { server_ = value; }
    int Port() const override { return port_; }
    void SetPort(int value) override { port_ = value; }
    std::string Database() const override { return database_; }
    // Also the driver's "Database" option, when it has one.
    void SetDatabase(const std::string& value) override;
    std::string Username() const override { return username_; }
    void SetUsername(const std::string& value) override { username_ = value; }
    std::string Password() const override { return password_; }
    void SetPassword(const std::string& value) override { password_ = value; }
    std::string SpecificOption(const std::string& name) const override;
    void SetSpecificOption(const std::string& name, const std::string& value) override;

    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;
    // Closes and opens the connection again, so that the driver lists the tables anew.
    void Reopen();

private:
    bool DriverHasOption(const std::string& name) const;

    std::string providerName_;
    std::unique_ptr<TDrvConnection> driver_;
    std::string server_, database_, username_, password_;
    int port_ = 0;
};
