#include "URavelsand.h"

#include <stdexcept>

#include "UAppHooks.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "UWindowRoad.h"

std::unique_ptr<TObject> TRavelsand::CreateSessionObjectFactory() {
    const auto& make = AppHooks().NewSessionObjectFactory;
    return make ? make() : nullptr;
}

void TRavelsand::RunGUI() {
    TLog::GlobalLogger().Debug("TRavelsand.RunGUI");
    const auto& run = WindowRoad().RunMainWindow;
    if (!run) throw std::runtime_error("This program has no window; run a saved session: quillmoor session=FILE");
    run(DestDBFactory(), [this] { CreateOptionsDialog(); });
}

void TRavelsand::CreateOptionsDialog() {
    if (const auto& show = WindowRoad().ShowOptionsDialog) show();
}
