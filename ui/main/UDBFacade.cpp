#include "UDBFacade.h"

#include "UDBLogon.h"
#include "UDBObjectFactory.h"

bool TDBFacade::Logon() {
    if (factory_ == nullptr) return false;
    TDBLogon& logon = factory_->GetDBLogon();
    logon.Logoff();
    return logon.LogonByDialog(true);
}

bool TDBFacade::Logoff() {
    if (factory_ == nullptr) return true;
    TDBLogon& logon = factory_->GetDBLogon();
    logon.Logoff();
    return !logon.GetConnected();
}

bool TDBFacade::IsConnected() const { return factory_ != nullptr && factory_->IsConnected(); }
