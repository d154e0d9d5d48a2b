// UGuard.h — the one guard around every slot and event handler of the window: an exception
// that escapes the handler goes to the application's exception handler (log and report) and
// the window carries on.
#pragma once
#include <exception>
#include <functional>

// Runs `handler`; an exception is handed to the installed handler (by default the
// application object's; the exception report when there is none).
void Guarded(const std::function<void()>& handler);

// Where guarded exceptions go; tests install a recorder. An empty function restores the default.
using TGuardHandler = std::function<void(const std::exception& e)>;
void SetGuardHandler(TGuardHandler handler);
