#include "URavelsand.h"

#include "UAppHooks.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "UQtProgram.h"

std::unique_ptr<TObject> TRavelsand::CreateSessionObjectFactory() {
    const auto& make = AppHooks().NewSessionObjectFactory;
    return make ? make() : nullptr;
}

void TRavelsand::RunGUI() {
    TLog::GlobalLogger().Debug("TRavelsand.RunGUI");
    RunMainWindow(DestDBFactory(), [this] { CreateOptionsDialog(); });
}

void TRavelsand::CreateOptionsDialog() { ShowOptionsDialog(); }
