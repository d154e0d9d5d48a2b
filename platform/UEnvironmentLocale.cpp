#include "UEnvironmentLocale.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>

#include "UEnvironmentWarnings.h"

namespace {

struct TCategory {
    int category;
    int mask;
    const char* variable;
};

const TCategory kCategories[] = {
    {LC_CTYPE, LC_CTYPE_MASK, "LC_CTYPE"},          {LC_NUMERIC, LC_NUMERIC_MASK, "LC_NUMERIC"},
    {LC_TIME, LC_TIME_MASK, "LC_TIME"},             {LC_MONETARY, LC_MONETARY_MASK, "LC_MONETARY"},
#ifdef LC_PAPER
    {LC_PAPER, LC_PAPER_MASK, "LC_PAPER"},
#endif
};

const TCategory* Find(int category) {
    for (const TCategory& c : kCategories)
        if (c.category == category) return &c;
    return nullptr;
}

const char* Variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The variable that decides the category's locale, or null when none is set.
const char* DecidingVariable(const TCategory& c) {
    for (const char* name : {"LC_ALL", c.variable, "LANG"})
        if (Variable(name)) return name;
    return nullptr;
}

}  // namespace

std::string EnvironmentLocaleName(int category) {
    const TCategory* c = Find(category);
    const char* variable = c ? DecidingVariable(*c) : nullptr;
    return variable ? Variable(variable) : "C";
}

locale_t NewEnvironmentLocale(int category) {
    const TCategory* c = Find(category);
    const int mask = c ? c->mask : LC_ALL_MASK;
    const std::string name = EnvironmentLocaleName(category);
    if (locale_t loc = newlocale(mask, name.c_str(), locale_t(0))) return loc;
    // One warning per variable, whatever number of categories it decides.
    const char* variable = c ? DecidingVariable(*c) : nullptr;
    WarnEnvironment("The locale \"" + name + "\" of " + (variable ? variable : "the environment") +
                    " is not installed; \"C\" is used instead.");
    return newlocale(mask, "C", locale_t(0));
}

bool EnvironmentCharsetIsUtf8() {
    locale_t loc = NewEnvironmentLocale(LC_CTYPE);
    if (!loc) return false;
    const char* codeset = nl_langinfo_l(CODESET, loc);
    const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    freelocale(loc);
    return utf8;
}

void CheckEnvironmentLocales() {
    for (const TCategory& c : kCategories)
        if (locale_t loc = NewEnvironmentLocale(c.category)) freelocale(loc);
}
