// UConvertApp.h — the application level of conversions: it owns the session object factory,
// the session manager and the logon batch file creator, publishes the factory process-wide,
// and builds the object in two steps (the constructor, then the parts, which may call the
// object's own overrides). The parts come from AppHooks(); an empty hook leaves a part absent.
#pragma once
#include <memory>

#include "UDataApp.h"
#include "UDBOutputServices.h"

class TConvertApp : public TDataApp {
public:
    ~TConvertApp() override;

    // The singleton as a TConvertApp: throws Exception "TConvertApp not create." when there
    // is none, EInvalidCast when it is of another class.
    static TConvertApp* CurrentApp();

    // TApp's run sequence, then the singleton is freed: `this` is gone when Run returns.
    int Run() override;

    virtual void CreateObjects() = 0;
    virtual void FreeObjects() = 0;
    virtual std::unique_ptr<TObject> CreateSessionObjectFactory() = 0;
    // Whether database readers write dates and times in fixed formats: false.
    virtual bool UseStandardDateTimeFormat() const { return false; }
    virtual TDBLogonOption* GetSourceLogon() const = 0;
    virtual TDBLogonOption* GetTargetLogon() const = 0;

    // The owned parts; nullptr while absent.
    TObject* SessionObjectFactory() const { return sessionObjectFactory_.get(); }
    TObject* SessionManager() const { return sessionManager_.get(); }
    TObject* LogonBatchFileCreator() const { return logonBatchFileCreator_.get(); }

    // Builds an application object of class T: refused silently (EAbort) when one exists;
    // when building its parts fails, the exception report shows the message, the object is
    // freed and EAbort is raised.
    template <class T>
    static T* CreateInstance() {
        std::unique_ptr<T> app(new T());
        app->Construct();
        return app.release();
    }
    // Frees the singleton, its parts first (factory, database objects, session manager, logon
    // batch file creator). Nothing when there is none.
    static void FreeInstance();

protected:
    // Becomes the singleton (before any part exists, so the parts can reach it).
    TConvertApp();

private:
    void Construct();
    void ReleaseParts();

    std::unique_ptr<TObject> sessionObjectFactory_;
    std::unique_ptr<TObject> sessionManager_;
    std::unique_ptr<TObject> logonBatchFileCreator_;
    bool partsReleased_ = false;
};

// The process-wide session object factory (the application's), nullptr while absent.
TObject* GlobalSessionObjectFactory();
// The process-wide standard date-time format flag (false in this product).
bool StandardDateTimeFormat();
