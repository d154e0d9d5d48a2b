#include "URavelsand.h"

#include <cstdio>

#include "UAppHooks.h"
#include "ULog.h"

std::unique_ptr<TObject> TRavelsand::CreateSessionObjectFactory() {
    const auto& make = AppHooks().NewSessionObjectFactory;
    return make ? make() : nullptr;
}

void TRavelsand::RunGUI() {
    TLog::GlobalLogger().Debug("TRavelsand.RunGUI console stand-in");
    std::printf(
        "Quillmoor: the graphical interface is not built in.\n"
        "Run a saved session from the command line: quillmoor session=FILE logfile=FILE\n");
}
