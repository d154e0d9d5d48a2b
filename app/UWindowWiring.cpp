#include "UWindowWiring.h"

#include "UQtProgram.h"
#include "UQtServices.h"
#include "UWindowRoad.h"

void InstallWindow() {
    InstallQtAppUI();
    WindowRoad() = {RunMainWindow, ShowOptionsDialog};
}

void UninstallWindow() {
    WindowRoad() = {};
    UninstallQtAppUI();
}
