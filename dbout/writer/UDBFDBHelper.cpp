#include "UDBFDBHelper.h"

#include "UDBFConsts.h"
#include "UStrUtils.h"

namespace {

TDBFDBHelper::TFormatSource& FormatSource() {
    static TDBFDBHelper::TFormatSource source;
    return source;
}

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// "(p,s)" of a type text, or empty.
std::string SizePart(const std::string& type) {
    const size_t p = type.find('(');
    return p == std::string::npos ? std::string() : type.substr(p);
}

}  // namespace

void TDBFDBHelper::SetDestinationFormatSource(TFormatSource source) { FormatSource() = std::move(source); }

bool IsBracketQuoted(const std::string& name) {
    if (name.size() < 2 || name.front() != '[' || name.back() != ']') return false;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] != ']') continue;
        if (i + 2 >= name.size() || name[i + 1] != ']') return false;
        ++i;
    }
    return true;
}

std::string QuoteDBFName(const std::string& name) {
    if (IsBracketQuoted(name)) return name;
    return "[" + ReplaceAll(name, "]", "]]") + "]";
}

std::string UnquoteDBFName(const std::string& name) {
    if (!IsBracketQuoted(name)) return name;
    return ReplaceAll(name.substr(1, name.size() - 2), "]]", "]");
}

std::string TDBFDBHelper::QuoteName(const std::string& name) const { return QuoteDBFName(name); }

bool TDBFDBHelper::NeedStringToDateFunction() const { return false; }

std::string TDBFDBHelper::GetBlobTypeName() const { return "General"; }

std::string TDBFDBHelper::GetClobTypeName() const { return "Memo"; }

std::string TDBFDBHelper::Format() const {
    std::string format;
    if (format_) format = *format_;
    else if (FormatSource()) format = FormatSource()();
    if (format == "dfAuto") format = "dfVisualFoxPro";
    return format;
}

std::string DBFFormatOptionName(const std::string& optionText) {
    int number = -1;
    if (!TryStrToInt(optionText, number) || number < 0 || number >= kDBFFormatCount) return optionText;
    return DBFFormatName(TDBFFormat(number));
}

std::string AdjustDBFFieldType(const std::string& type) {
    const std::string t = LowerCase(Trim(type));
    if (t == "varchar(255)") return "char(254)";
    if (Contains(t, "varchar")) return t.substr(t.find("var") + 3);
    if (Contains(t, "datetime")) return "date";
    if (t == "integer") return "numeric";
    if (t == "double" || t == "float") return "numeric(20,6)";
    if (StartsText("double(", t) || StartsText("float(", t)) return "numeric" + SizePart(t);
    return type;
}

void TDBFDBHelper::AdjustFieldTypes(TStringList& list) const {
    const std::string format = Format();
    if (format.empty() || format == "dfVisualFoxPro") return;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string name = list.Names(i);
        list[i] = name + "=" + AdjustDBFFieldType(list.ValueFromIndex(i));
    }
}
