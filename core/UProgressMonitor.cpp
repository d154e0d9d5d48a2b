#include "UProgressMonitor.h"

#include <chrono>

double TickCountMs() {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}
