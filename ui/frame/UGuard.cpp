#include "UGuard.h"

#include "UApp.h"
#include "UAppUI.h"
#include "UException.h"

namespace {

TGuardHandler& Installed() {
    static TGuardHandler handler;
    return handler;
}

void Report(const std::exception& e) {
    if (Installed()) {
        Installed()(e);
    } else if (ApplicationExceptionHandler()) {
        ApplicationExceptionHandler()(nullptr, e);
    } else {
        AppUI().ShowExceptionReport(e.what());
    }
}

}  // namespace

void SetGuardHandler(TGuardHandler handler) { Installed() = std::move(handler); }

void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Report(e);
    } catch (...) {
        Report(Exception("Unknown exception"));
    }
}
