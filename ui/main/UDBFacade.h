// UDBFacade.h — the main window's narrow access to the destination database's logon: log on
// through the logon dialog, log off, and whether a connection is open.
#pragma once

class TDBObjectFactory;

class TDBFacade {
public:
    // Not owned; nullptr while the application has no database side.
    void SetDBObjectFactory(TDBObjectFactory* factory) { factory_ = factory; }
    TDBObjectFactory* DBObjectFactory() const { return factory_; }
    // Logs off, then shows the logon dialog; true when connected afterwards.
    bool Logon();
    // True when no connection is open afterwards.
    bool Logoff();
    bool IsConnected() const;

private:
    TDBObjectFactory* factory_ = nullptr;
};
