// UWindowRoad.h — how the application object reaches its window. The window lives in its own
// executable (quillmoor-window), so that unattended runs load no GUI library; that executable
// installs the road at start-up. Without it the application has no window.
#pragma once
#include <functional>

class TDBObjectFactory;

struct TWindowRoad {
    // Shows the main window over the destination database objects (borrowed; may be nullptr)
    // and runs until it closes; the window's "Settings" command calls `showOptions`.
    std::function<void(TDBObjectFactory* destination, std::function<void()> showOptions)> RunMainWindow;
    // The "Options" dialog, shown modally.
    std::function<void()> ShowOptionsDialog;
};

// The process's window road; empty until the window executable fills it.
TWindowRoad& WindowRoad();
