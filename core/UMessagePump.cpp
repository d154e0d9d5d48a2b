#include "UMessagePump.h"

namespace {

TMessagePump& Pump() {
    static TMessagePump pump;
    return pump;
}

}  // namespace

void SetMessagePump(TMessagePump pump) {
    Pump() = std::move(pump);
}

void ProcessMessages() {
    if (Pump()) Pump()();
}
