// USqlMruList.h — the SQL files most recently opened or saved in a query window, newest first,
// kept in the per-user registry under "Software\Harrowell\Quillmoor\SqlFileList".
#pragma once
#include <string>

#include "URecentFiles.h"

class TSqlMruList {
public:
    // The list in `store` (the per-user registry when nullptr; not owned).
    explicit TSqlMruList(TRegistryStore* store = nullptr);

    // Puts the file first (an entry already there moves up).
    void AddFile(const std::string& fileName);
    // The entries, newest first.
    TStringList Files() { return recent_.Files(); }

private:
    TRecentFiles recent_;
};
