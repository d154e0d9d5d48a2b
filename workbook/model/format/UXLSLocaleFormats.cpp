// UXLSLocaleFormats.cpp — locale codes of the built-in number formats.
#include "UXLSLocaleFormats.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string r = "\"";
    for (char c : text) r += c == '"' ? '\'' : c;  // a quote cannot stand inside a quoted text
    return r + "\"";
}

// Spaces as wide as the currency symbol ("_" before each of its characters), for amounts shown
// without it beside amounts with it.
std::string SymbolPad(const std::string& symbol) {
    std::string r;
    for (size_t i = 0; i < symbol.size();) {
        size_t next = i + 1;
        while (next < symbol.size() && (static_cast<unsigned char>(symbol[next]) & 0xC0) == 0x80) ++next;
        r += '_';
        r.append(symbol, i, next - i);
        i = next;
    }
    return r;
}

// The parts of a currency or accounting code that depend on the locale.
struct TCurrencyStyle {
    std::string Symbol;
    bool Before = true;       // the symbol stands in front of the number
    bool Space = false;       // a blank between symbol and number
    bool Parentheses = true;  // negatives in parentheses, else after a minus

    explicit TCurrencyStyle(const TFormatSettings& fs)
        : Symbol(fs.CurrencyString),
          Before(fs.CurrencyFormat == 0 || fs.CurrencyFormat == 2),
          Space(fs.CurrencyFormat >= 2),
          Parentheses(fs.NegCurrFormat == 0 || fs.NegCurrFormat == 4 || fs.NegCurrFormat == 14 ||
                      fs.NegCurrFormat == 15) {}

    // `amount` with the symbol in its place.
    std::string WithSymbol(const std::string& amount) const {
        return Before ? Quoted(Symbol + (Space ? " " : "")) + amount : amount + Quoted((Space ? " " : "") + Symbol);
    }
    // `amount` with blanks where a symbol after it would stand.
    std::string WithPad(const std::string& amount) const {
        return Before ? amount : amount + (Space ? "\\ " : "") + SymbolPad(Symbol);
    }
};

// Ids 5–8: "$1,235" and "($1,235)" or "1.235 €" and "-1.235 €".
std::string CurrencyCode(int id, const TCurrencyStyle& style) {
    const std::string number = id >= 7 ? "#,##0.00" : "#,##0";
    const std::string red = id == 6 || id == 8 ? "[Red]" : "";
    const std::string amount = style.WithSymbol(number);
    if (style.Parentheses) return amount + "_);" + red + "(" + amount + ")";
    return amount + ";" + red + "-" + amount;
}

// Ids 41–44: amounts padded to line up, zero shown as a dash; 42 and 44 with the symbol.
std::string AccountingCode(int id, const TCurrencyStyle& style) {
    const bool decimals = id == 43 || id == 44;
    const bool symbol = id == 42 || id == 44;
    const std::string number = decimals ? "#,##0.00" : "#,##0";
    const std::string dash = decimals ? "\"-\"??" : "\"-\"";
    auto place = [&](const std::string& amount) { return symbol ? style.WithSymbol(amount) : style.WithPad(amount); };
    if (style.Parentheses) {
        const std::string negative =
            symbol && style.Before ? Quoted(style.Symbol + (style.Space ? " " : "")) + "(" + number + ")"
                                   : "(" + place(number) + ")";
        return "_(" + place(number) + "_);_(" + negative + ";_(" + place(dash) + "_);_(@_)";
    }
    return "_-" + place(number) + "_-;-" + place(number) + "_-;_-" + place(dash) + "_-;_-@_-";
}

}  // namespace

bool IsLocaleDateTimeId(int id) { return id == 14 || id == 20 || id == kXLSDateTimeFormatId; }

std::string MaskCodeOfPattern(const std::string& pattern) {
    std::string r;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string::npos ? pattern.size() : end;
            r += Quoted(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (pattern.compare(i, 4, "AMPM") == 0 || pattern.compare(i, 4, "ampm") == 0) {
            r += "AM/PM";
            i += 4;
            continue;
        }
        switch (c) {
            case 'n': case 'N': r += 'm'; break;            // minutes
            case 'z': case 'Z': r += '0'; break;            // milliseconds: a fraction digit
            case 'M': r += 'm'; break;
            case '#': case '0': case '?': case '%': case '@': case '*': case '_': case '\\': case '[': case ',':
            case 'E': case 'e':
                r += '\\';
                r += c;
                break;
            default: r += c; break;
        }
        ++i;
    }
    return r;
}

std::string LocaleFormatCode(int id, const TFormatSettings& fs) {
    const std::string date = MaskCodeOfPattern(fs.ShortDateFormat);
    const std::string time = MaskCodeOfPattern(fs.LongTimeFormat);
    if (id == 14 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58)) return date;
    if (id == 20 || (id >= 32 && id <= 35)) return time;
    if (id == kXLSDateTimeFormatId) return date + " " + time;
    if (id >= 5 && id <= 8) return CurrencyCode(id, TCurrencyStyle(fs));
    if (id >= 41 && id <= 44) return AccountingCode(id, TCurrencyStyle(fs));
    return std::string();
}
