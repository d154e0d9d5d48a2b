#include "UWindowRoad.h"

TWindowRoad& WindowRoad() {
    static TWindowRoad road;
    return road;
}
