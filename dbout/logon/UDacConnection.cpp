#include "UDacConnection.h"

#include "UDacProviders.h"
#include "UDrvConnection.h"
#include "UStrUtils.h"

TDacConnection::TDacConnection(const std::string& providerName)
    : providerName_(providerName), driver_(TDacProviders::CreateConnection(providerName)) {}

TDacConnection::~TDacConnection() {
    try {
        Disconnect();
    } catch (...) {
    }
}

bool TDacConnection::DriverHasOption(const std::string& name) const {
    for (const auto& option : driver_->Options())
        if (SameText(option.Name, name)) return true;
    return false;
}

void TDacConnection::SetDatabase(const std::string& value) {
    database_ = value;
    if (DriverHasOption("Database")) driver_->SetSpecificOption("Database", value);
}

std::string TDacConnection::SpecificOption(const std::string& name) const {
    return driver_->GetSpecificOption(name);
}

void TDacConnection::SetSpecificOption(const std::string& name, const std::string& value) {
    driver_->SetSpecificOption(name, value);
}

void TDacConnection::Connect() {
    if (!driver_->IsConnected()) driver_->Connect("");
}

void TDacConnection::Disconnect() {
    if (driver_->IsConnected()) driver_->Disconnect();
}

bool TDacConnection::Connected() const { return driver_->IsConnected(); }

void TDacConnection::Reopen() {
    Disconnect();
    Connect();
}
