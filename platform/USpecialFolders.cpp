/*
 * Works out the user's folders from the environment and the password database. HomeFolder is the
 * base for the others. AppDataFolder builds on it and creates its folder. PerUserFolder adds the
 * product name and throws EFileError when that folder cannot be made, and AvailablePerUserFolder
 * turns the throw into a warning and an empty result. DocumentsFolder reads user-dirs.dirs from
 * the config folder and creates nothing.
 */
#include "USpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "UEnvironmentWarnings.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UStringList.h"
#include "UStrUtils.h"
#include "UVersion.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty()) {
        // The password database is asked only when HOME is unset or empty; its pw_dir is used as
        // given.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return ExcludeTrailingPathDelimiter(home);
}

std::string AppDataFolder() {
    std::string folder = Env("XDG_CONFIG_HOME");
    if (folder.empty() || folder[0] != '/') {  // a relative value is to be ignored
        const std::string home = HomeFolder();
        if (home.empty()) return std::string();
        folder = home + "/.config";
    }
    folder = ExcludeTrailingPathDelimiter(folder);
    ForceDirectories(folder);
    return folder;
}

std::string PerUserFolder() {
    const std::string base = AppDataFolder();
    const std::string folder = base + "/" + kProductName;
    // With an empty base the path is "/" plus the product name; the short-circuit keeps
    // ForceDirectories from being tried at the root, and the message still names that path.
    if (base.empty() || !ForceDirectories(folder)) throw EFileError("Cannot create \"" + folder + "\"");
    return folder + "/";
}

std::string AvailablePerUserFolder() {
    try {
        return PerUserFolder();
    } catch (const EFileError& e) {
        WarnEnvironment(std::string(e.what()) + ": settings are kept in memory for this run.");
        return std::string();
    }
}

std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    std::string config = Env("XDG_CONFIG_HOME");
    // Same rule as AppDataFolder for a missing or relative XDG_CONFIG_HOME, but this folder is not
    // created.
    if (config.empty() || config[0] != '/') config = home + "/.config";
    const std::string dirsFile = IncludeTrailingPathDelimiter(config) + "user-dirs.dirs";
    if (FileExists(dirsFile)) {
        try {
            TStringList lines;
            lines.LoadFromFile(dirsFile);
            std::string value = Trim(lines.Values("XDG_DOCUMENTS_DIR"));
            // user-dirs.dirs quotes its values: "\"$HOME/Texts\"" becomes "$HOME/Texts", then
            // "/home/u/Texts" with home "/home/u".
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            value = ReplaceAll(value, "$HOME", home);
            // A value still relative after $HOME is replaced, or an empty one, falls through to
            // the default.
            if (!value.empty() && value[0] == '/') return ExcludeTrailingPathDelimiter(value);
        } catch (const Exception&) {
            // an unreadable user-dirs file leaves the default
        }
    }
    return home + "/Documents";
}
