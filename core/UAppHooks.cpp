#include "UAppHooks.h"

TAppHooks& AppHooks() {
    static TAppHooks hooks;
    return hooks;
}
