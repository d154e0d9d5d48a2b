// UMessagePump.h — lets the window process its pending messages from inside long loops (the
// converter after each record, a download after each chunk), so that it repaints and a Stop
// button works. The user interface installs its pump at start-up; without one nothing happens.
#pragma once
#include <functional>

using TMessagePump = std::function<void()>;

// Installs the pump of the process (an empty function removes it).
void SetMessagePump(TMessagePump pump);
// Runs the installed pump once; nothing when none is installed.
void ProcessMessages();
