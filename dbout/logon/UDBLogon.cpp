// UDBLogon.cpp — the unattended logon roads.
#include "UDBLogon.h"

#include "UDBFLogonForm.h"
#include "USessionUI.h"
#include "UStrUtils.h"

#include "UException.h"

const char* const TDBLogon::kNoTunnelMessage =
    "Logging on through an SSH tunnel is not supported by this version of Quillmoor; "
    "turn UseSSH off or connect to the database directly.";

TDBLogon::TDBLogon(std::string dbType, std::unique_ptr<IDBLogonConnection> connection,
                   std::unique_ptr<TDBLogonOption> option)
    : dbType_(std::move(dbType)), connection_(std::move(connection)), option_(std::move(option)) {
    if (!connection_ || !option_) throw Exception("A database logon needs a connection and a logon option");
    option_->InitConnection(*connection_);
}

TDBLogon::~TDBLogon() {
    try {
        if (connection_->Connected()) connection_->Disconnect();
    } catch (...) {
    }
}

bool TDBLogon::LogonByIni(const std::string& fileName, const std::string& section) {
    option_->LoadFromIni(fileName, section);
    option_->ApplyToConnection(*connection_);
    if (option_->UseSSH)
        throw Exception("Can not via ini login database " + connection_->Database() +
                        ". At SSH connect: " + kNoTunnelMessage);
    try {
        connection_->Connect();
    } catch (const std::exception& e) {
        throw Exception("Can not via ini login database " + connection_->Database() + ". " + e.what());
    }
    option_->AfterLogon(*connection_);
    return connection_->Connected();
}

bool TDBLogon::LogonByCmd(const TStringList& arguments) {
    option_->LoadFromStrings(arguments);
    option_->ApplyToConnection(*connection_);
    try {
        connection_->Connect();
    } catch (const std::exception& e) {
        throw Exception("Can not via cmd login database " + connection_->Database() + ". " + e.what());
    }
    option_->AfterLogon(*connection_);
    return connection_->Connected();
}

void TDBLogon::Logoff() { connection_->Disconnect(); }

TDBLogonForm& TDBLogon::LogonForm() {
    if (!form_) {
        // Only the DBF kind has a logon form in this product.
        if (LowerCase(dbType_) != "dbf") throw Exception("No logon form for the database type " + dbType_);
        form_ = std::make_unique<TDBFLogonForm>(NewLogonWindow("TDBFLogonForm"));
        form_->SetDBLogonOption(option_.get());
    }
    return *form_;
}

bool TDBLogon::LogonByDialog(bool destination) {
    TDBLogonForm& form = LogonForm();
    form.SetConnection(connection_.get(), destination);
    form.SetFormUseMode(fumSingleLogon);
    form.Window().ShowModal();
    option_->AfterLogon(*connection_);
    return connection_->Connected();
}

bool TDBLogon::EnsureConnected() {
    // The DBF dialect has no test statement: an open connection is alive.
    if (connection_->Connected()) return true;
    try {
        connection_->Connect();
    } catch (const std::exception& e) {
        SessionUI().ShowMessage(e.what());
    }
    return connection_->Connected();
}

void TDBLogon::ChangeDatabase(const std::string& name) {
    if (connection_->ProviderName() == "MySQL") connection_->SetDatabase(name);
}
