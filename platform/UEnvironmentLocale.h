// UEnvironmentLocale.h — the locale the environment (LC_ALL, LC_<category>, LANG) chooses for
// one category, opened without touching the process's own locale. A locale that is not
// installed (common over ssh and in containers) never stops the program: the category falls
// back to "C" and an environment warning names the locale and the variable that chose it
// (once, whatever number of categories it decides).
#pragma once
#include <locale.h>

#include <string>

// The name the environment gives `category` (LC_CTYPE, LC_NUMERIC, LC_TIME, LC_MONETARY or
// LC_PAPER, the categories the program reads): LC_ALL, else the category's own variable,
// else LANG, else "C".
std::string EnvironmentLocaleName(int category);
// A new locale object for `category` (the caller frees it with freelocale): the environment's,
// or "C" with a warning when that cannot be opened. Never null.
locale_t NewEnvironmentLocale(int category);
// True when the environment's character set (LC_CTYPE) is UTF-8, "C.UTF-8" included.
bool EnvironmentCharsetIsUtf8();
// Opens every category the program reads, so that the warnings come at start-up.
void CheckEnvironmentLocales();
