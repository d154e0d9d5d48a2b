#include "UXLSHyperlinkAddress.h"

#include <vector>

#include "UXLSErrorManager.h"
#include "UXLSFormulaServices.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A drive letter and a colon in front ("C:").
bool HasDrive(std::string_view t) {
    return t.size() >= 2 && t[1] == ':' && ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
}

// The query of a web address: each name=value pair keeps its name and has its value encoded;
// a pair without "=" is encoded whole.
std::string EncodeQuery(std::string_view query) {
    std::string out;
    size_t at = 0;
    for (bool first = true;; first = false) {
        const size_t amp = query.find('&', at);
        const std::string_view pair = query.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
        if (!first) out += '&';
        const size_t eq = pair.rfind('=');
        if (eq == std::string_view::npos)
            out += EncodeHyperlinkAddress(pair);
        else
            out.append(pair.substr(0, eq + 1)).append(EncodeHyperlinkAddress(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        at = amp + 1;
    }
    return out;
}

}  // namespace

bool HyperlinkStartsWith(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (LowerAscii(text[i]) != lowerPrefix[i]) return false;
    return true;
}

bool HyperlinkHasScheme(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && LowerAscii(text[i]) >= 'a' && LowerAscii(text[i]) <= 'z') ++i;
    return text.substr(i, 3) == "://";
}

std::string EncodeHyperlinkAddress(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case ' ': case '#': case '$': case '&': case '+': case ',': case ';': case '=': case '@':
        case '[': case ']': case '^': case '`': case '{': case '}': case '~': case '\x7F':
            out += '%';
            out += kHex[uint8_t(c) >> 4];
            out += kHex[uint8_t(c) & 15];
            break;
        case '%': {
            // An escape already written stays: one or two hexadecimal digits follow.
            const std::string_view next = text.substr(i + 1, 2);
            bool escape = !next.empty();
            for (char d : next) escape = escape && IsHexDigit(d);
            out += escape ? "%" : "%25";
            break;
        }
        default: out += c; break;
        }
    }
    return out;
}

TXLSHyperlinkAddress ClassifyHyperlinkAddress(std::string_view t,
                                              const std::function<bool(const std::string&)>& inWorkbook) {
    TXLSHyperlinkAddress r;
    if (t.empty()) return r;  // no address, no kind
    // Any scheme, file:/// included, is an address of the web kind.
    if (HyperlinkHasScheme(t) || HyperlinkStartsWith(t, "www.")) {
        r.Type = xhltURL;
        const size_t q = t.rfind('?');
        r.Address = q == std::string_view::npos ? EncodeHyperlinkAddress(t)
                                                : std::string(t.substr(0, q + 1)) + EncodeQuery(t.substr(q + 1));
    } else if (t.substr(0, 2) == "\\\\") {
        r.Type = xhltUNC;
        r.Address = "file:///" + EncodeHyperlinkAddress(t);
    } else if (HasDrive(t)) {
        r.Type = xhltFile;
        r.Address = "file:///" + EncodeHyperlinkAddress(t);
    } else if (HyperlinkStartsWith(t, "mailto:")) {
        r.Type = xhltURL;
        r.Address = std::string(t);
    } else if (inWorkbook && inWorkbook(std::string(t))) {
        r.Type = xhltWorkbook;
        r.Address = std::string(t);
    } else {
        r.Type = xhltFile;
        r.Address = EncodeHyperlinkAddress(t);
    }
    return r;
}

void TXLSHyperlink::AddressChanged() {
    TXc12Hyperlink::AddressChanged();
    TXLSFormulaServices* formulas = manager_ ? manager_->FormulaServices() : nullptr;
    std::function<bool(const std::string&)> compiles;
    if (formulas)
        compiles = [this, formulas](const std::string& text) {
            // A text that is no formula is not an error of the workbook: nothing is reported.
            TXLSErrorManager* errors = manager_->Errors();
            const bool off = errors && errors->ErrorsOff();
            if (errors) errors->SetErrorsOff(true);
            std::vector<uint8_t> ptgs;
            bool ok = false;
            try {
                ok = formulas->EncodeFormula(text, -1, ptgs) && !ptgs.empty();
            } catch (...) {
                if (errors) errors->SetErrorsOff(off);
                throw;
            }
            if (errors) errors->SetErrorsOff(off);
            return ok;
        };
    const TXLSHyperlinkAddress a = ClassifyHyperlinkAddress(Address, compiles);
    Address = a.Address;
    HyperlinkType = a.Type;
    HyperlinkType2 = a.Type;
}
