// USpecialFolders.h — the user's special folders: the application-data folder
// ($XDG_CONFIG_HOME, default ~/.config), the program's per-user folder inside it, and the
// documents folder ($XDG_DOCUMENTS_DIR from user-dirs.dirs, default ~/Documents).
#pragma once
#include <string>

// The application-data folder without a trailing "/", created when missing; empty when
// neither XDG_CONFIG_HOME nor a home folder is known.
std::string AppDataFolder();
// The program's per-user folder ("Quillmoor" in AppDataFolder()) with a trailing "/", created
// when missing. Throws EFileError "Cannot create \"folder\"" when it cannot be created.
std::string PerUserFolder();
// PerUserFolder(), or "" with an environment warning when it cannot be made (a home folder
// that does not exist or cannot be written): the caller then keeps its settings in memory.
std::string AvailablePerUserFolder();
// The documents folder without a trailing "/" (not created); empty when no home is known.
std::string DocumentsFolder();
// The user's home folder ($HOME, else the password database); empty when unknown.
std::string HomeFolder();
