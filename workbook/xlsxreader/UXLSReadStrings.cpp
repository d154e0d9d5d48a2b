#include "UXLSReadStrings.h"

#include "UStreams.h"
#include "UUnicode.h"
#include "UXLSReadStyles.h"
#include "UXPGDocXLSX.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of an escape at `at` ("_xHHHH_"), or -1 when there is none there.
int EscapeAt(std::string_view s, size_t at) {
    if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_') return -1;
    int v = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int d = HexDigit(s[at + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Counts UTF-16 units, as the font runs of the model count characters.
int32_t Utf16Units(std::string_view s) {
    int32_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;
    }
    return n;
}

}  // namespace

bool XLSXNeedsDecoding(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find("_x") != std::string_view::npos;
}

void XLSXDecodeEscapes(std::string& text) {
    // Line ends as an XML processor hands them over: CR LF and a lone CR become LF. This comes
    // first, so that a CR written as _x000D_ stays.
    if (text.find('\r') != std::string::npos) {
        std::string lf;
        lf.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r') {
                lf += text[i];
            } else {
                lf += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            }
        }
        text.swap(lf);
    }
    size_t at = text.find("_x");
    if (at == std::string::npos) return;
    std::string out(text, 0, at);
    out.reserve(text.size());
    while (at < text.size()) {
        const int u = EscapeAt(text, at);
        if (u < 0) {
            out += text[at++];
            continue;
        }
        char32_t cp = char32_t(u);
        at += 7;
        if (u >= 0xD800 && u <= 0xDBFF) {
            const int low = EscapeAt(text, at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                at += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    text.swap(out);
}

std::string XLSXDecoded(std::string_view text) {
    std::string s(text);
    XLSXDecodeEscapes(s);
    return s;
}

TXLSReadStrings::TXLSReadStrings(TXc12DataSST& sst, TXc12DataStyleSheet& styleSheet)
    : sst_(sst), styleSheet_(styleSheet) {}

void TXLSReadStrings::ReadSharedStrings(TStream& stream) {
    TXPGDocXLSX doc;
    doc.GetSst()->OnStringItem = [this](TCT_Rst& item) { ReadSharedString(item); };
    doc.LoadFromStream(stream);
}

void TXLSReadStrings::ReadSharedStringsBytes(std::string_view bytes) {
    TXPGDocXLSX doc;
    doc.GetSst()->OnStringItem = [this](TCT_Rst& item) { ReadSharedString(item); };
    doc.LoadFromBytes(bytes);
}

void TXLSReadStrings::ReadSharedString(TCT_Rst& item) {
    if (item.r.Count() == 0) {
        if (!XLSXNeedsDecoding(item.t))
            sst_.AppendString(item.t);
        else
            sst_.AppendString(XLSXDecoded(item.t));
    } else {
        std::string text;
        TXc12DynFontRunArray runs;
        ReadRichText(item, text, runs);
        if (runs.empty())
            sst_.AppendString(text);
        else
            sst_.AppendFormatted(text, runs);
    }
    item.Clear();
}

std::string TXLSReadStrings::PlainText(const TCT_Rst& item) {
    if (item.r.Count() == 0) return XLSXDecoded(item.t);
    std::string text = item.t;
    for (const auto& run : item.r) text += run->t;
    XLSXDecodeEscapes(text);
    return text;
}

void TXLSReadStrings::ReadRichText(const TCT_Rst& item, std::string& text, TXc12DynFontRunArray& runs) {
    runs.clear();
    text = XLSXDecoded(item.t);
    if (item.r.Count() == 0) return;
    // A plain text before the runs is kept as their leading text (spreadsheet programs show
    // it), as is a first run without properties: neither gets a font run.
    int first = 0;
    if (!item.r.GetItems(0).rPr->Available()) {
        text += XLSXDecoded(item.r.GetItems(0).t);
        first = 1;
    }
    for (int i = first; i < item.r.Count(); ++i) {
        const TCT_RElt& run = item.r.GetItems(i);
        TXc12FontRun fr;
        fr.Index = Utf16Units(text);
        fr.Font = run.rPr->Available() ? ReadRunFont(*run.rPr) : nullptr;
        runs.push_back(fr);
        text += XLSXDecoded(run.t);
    }
}

TXc12Font* TXLSReadStrings::ReadRunFont(const TCT_RPrElt& props) {
    probe_.Clear();
    TXLSReadStyles::ReadRunFont(props, probe_);
    return styleSheet_.XFEditor().AddRefFont(probe_);
}
