// logon_FakeConnection.h — a connection for logon tests that keeps what is put on it.
#pragma once
#include <map>
#include <string>

#include "UDBLogonConnection.h"
#include "UException.h"

// A connection that only keeps what is put on it.
class TFakeLogonConnection : public IDBLogonConnection {
public:
    std::string server, database, username, password;
    int port = 0;
    std::map<std::string, std::string> options;
    std::string ProviderName() const override { return "DBF"; }
    std::string Server() const override { return server; }
    void SetServer(const std::string& v) override { server = v; }
    int Port() const override { return port; }
    void SetPort(int v) override { port = v; }
    std::string Database() const override { return database; }
    void SetDatabase(const std::string& v) override { database = v; }
    std::string Username() const override { return username; }
    void SetUsername(const std::string& v) override { username = v; }
    std::string Password() const override { return password; }
    void SetPassword(const std::string& v) override { password = v; }
    std::string SpecificOption(const std::string& n) const override {
        auto it = options.find(n);
        return it == options.end() ? std::string() : it->second;
    }
    void SetSpecificOption(const std::string& n, const std::string& v) override { options[n] = v; }
    // Fails with `failure` when it is set; otherwise connects.
    std::string failure;
    bool connected = false;
    int connects = 0;
    void Connect() override {
        ++connects;
        if (!failure.empty()) throw Exception(failure);
        connected = true;
    }
    void Disconnect() override { connected = false; }
    bool Connected() const override { return connected; }
};
