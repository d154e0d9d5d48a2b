#include "UConvertApp.h"

#include "UAppHooks.h"
#include "UAppUI.h"
#include "URttiUtil.h"

namespace {
TObject* gSessionObjectFactory = nullptr;
bool gStandardDateTimeFormat = false;
}  // namespace

TObject* GlobalSessionObjectFactory() { return gSessionObjectFactory; }
bool StandardDateTimeFormat() { return gStandardDateTimeFormat; }

TConvertApp::TConvertApp() { SetInstance(this); }

TConvertApp::~TConvertApp() {
    // Normally done by FreeInstance while the whole object still exists; here only what
    // this level owns can still be freed.
    if (!partsReleased_) {
        sessionObjectFactory_.reset();
        sessionManager_.reset();
        logonBatchFileCreator_.reset();
        gSessionObjectFactory = nullptr;
    }
}

TConvertApp* TConvertApp::CurrentApp() {
    TApp* app = Instance();
    if (!app) throw Exception("TConvertApp not create.");
    auto* result = dynamic_cast<TConvertApp*>(app);
    if (!result) throw EInvalidCast();
    return result;
}

void TConvertApp::Construct() {
    try {
        sessionObjectFactory_ = CreateSessionObjectFactory();
        CreateObjects();
        gSessionObjectFactory = sessionObjectFactory_.get();
        gStandardDateTimeFormat = UseStandardDateTimeFormat();
        const TAppHooks& hooks = AppHooks();
        if (hooks.NewLogonBatchFileCreator)
            logonBatchFileCreator_ = hooks.NewLogonBatchFileCreator(GetSourceLogon(), GetTargetLogon());
        if (hooks.NewSessionManager) sessionManager_ = hooks.NewSessionManager(logonBatchFileCreator_.get());
    } catch (const EAbort&) {
        ReleaseParts();
        throw;
    } catch (const std::exception& e) {
        AppUI().ShowExceptionReport(e.what());
        ReleaseParts();
        throw EAbort();
    }
}

void TConvertApp::ReleaseParts() {
    if (partsReleased_) return;
    partsReleased_ = true;
    sessionObjectFactory_.reset();
    gSessionObjectFactory = nullptr;
    FreeObjects();
    sessionManager_.reset();
    logonBatchFileCreator_.reset();
}

void TConvertApp::FreeInstance() {
    TApp* app = Instance();
    if (!app) return;
    if (auto* convertApp = dynamic_cast<TConvertApp*>(app)) convertApp->ReleaseParts();
    delete app;
}

int TConvertApp::Run() {
    const int result = TApp::Run();
    FreeInstance();
    return result;
}
